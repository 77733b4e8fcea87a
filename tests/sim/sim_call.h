// One call between two simulated stations over a SimLine, in virtual time:
// the caller logs in and sends its outbox as the call thread does, the
// answerer identifies it and receives into its inbox; in a call both ways
// the answerer sends its reply outbox meanwhile, into the caller's reply
// inbox, as the answer thread does. Both run the real
// link code; only HangUp (which drops the carrier) and LogLine are stood in.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "link/modem_link.h"
#include "link/store/partial_file.h"
#include "sched/station_policies.h"
#include "tests/support/files.h"
#include "tests/support/sim_line.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_time.h"

using namespace brenko;

namespace sim {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class Station : public ModemLink {
 public:
  Station(VirtualTime& time, SimLine& line, int end, int id)
      : ModemLink(clockImpl_), clockImpl_(time, id), line_(line) {
    AttachPort(line.MakePort(end, id));
    // The real costs are for the line, not for thousands of runs; the two
    // still differ, so that a side deriving the wrong one fails.
    offer.passwordKeyCost = {1u << 10, 1};
    offer.olderPasswordKeyCost = {1u << 10, 2};
    offer.policies = &policies_;
  }
  void LogLine(const char* text) override { log.emplace_back(text); }
  bool HangUp() override {
    ++hangUps;
    clock().SleepMs(1000);  // the guard time before "+++"
    line_.Cut();
    clock().SleepMs(4000);
    return true;
  }
  int Count(const std::string& line) const { return int(std::count(log.begin(), log.end(), line)); }
  bool Logged(const std::string& line) const { return Count(line) > 0; }
  // The figure of the last lost-bytes line, -1 when there is none.
  long LostBytes() const {
    const std::string prefix = "Утерянных байт - ";
    for (auto it = log.rbegin(); it != log.rend(); ++it)
      if (it->compare(0, prefix.size(), prefix) == 0) return std::stol(it->substr(prefix.size()));
    return -1;
  }

  std::vector<std::string> log;
  int hangUps = 0;

 private:
  // The station options of the program directory, as the scheduler keeps them.
  StationPolicies policies_{programDirectory()};
  VirtualClock clockImpl_;
  SimLine& line_;
};

inline Bytes ReadAll(const fs::path& p) {
  const std::string whole = ReadWholeFile(p);
  return Bytes(whole.begin(), whole.end());
}

inline void WriteAll(const fs::path& p, const Bytes& b) { WriteWholeFile(p, std::string(b.begin(), b.end())); }

inline Bytes Pattern(size_t n, uint32_t seed = 1) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (auto& v : b) {
    x = x * 1103515245u + 12345;
    v = uint8_t(x >> 16);
  }
  return b;
}

// Directories of one scenario, removed at the end.
struct Dirs {
  explicit Dirs(const std::string& tag) : temp("sim-" + tag), root(temp.path) {
    outbox = root / "out";
    inbox = root / "in";
    replyOutbox = root / "reply-out";
    replyInbox = root / "reply-in";
    for (const auto& d : {outbox, inbox, replyOutbox, replyInbox}) fs::create_directories(d);
  }
  // The files a user or the inbox check sees: the directory's plain files.
  std::vector<std::string> InboxFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(inbox))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The caller's outbox and the answerer's inbox; the answerer's outbox
  // for the caller and the caller's inbox.
  TempDir temp;
  fs::path root, outbox, inbox, replyOutbox, replyInbox;
};

struct CallResult {
  bool loggedIn = false;
  bool verified = false;
  bool received = false;
  std::vector<std::string> delivered;  // names SendFile reported delivered
  std::vector<std::string> failed;     // the name SendFile gave up on
  std::vector<std::string> refused;    // names the answerer refused; the call went on
  std::vector<std::string> sentBack;   // names the answerer delivered to the caller
  bool bothWays = false;               // the caller took files in alongside
  std::vector<std::string> callerLog, answererLog;
  std::vector<LineUnit> fromCaller, fromAnswerer;
  long callerLost = -1, answererLost = -1;
  uint64_t endedMs = 0;
  // When the caller hung up: the answerer may answer on until it is told
  // the line has dropped, which a modem says and this line does not.
  uint64_t callerEndedMs = 0;
  int answererHangUps = 0;
  bool answererKilled = false;
};

struct Call {
  uint64_t seed = 1;
  FaultPolicy faults;
  SimLine::Options line;
  const char* login = "branch";
  const char* password = "secret";
  // Sends these names from the outbox in this order (default: sorted listing).
  std::vector<std::string> names;
  // The caller names the next files ahead when its link asks, as the
  // scheduler does (pipelined files, where both sides agree on them).
  bool lookAhead = true;
  // Path passed to SendFile for a name (default: outbox / name).
  std::function<std::string(const std::string&)> pathOf;
  std::optional<std::string> inboxDir;  // default: the scenario's inbox
  // The answering program is killed just before it writes the first unit
  // this selects: the inbox is taken as it stands at that instant, the line
  // drops, and afterwards the inbox is put back to that state, undoing what
  // the answerer did after it (it never ran, as far as the disk knows).
  std::function<bool(const LineUnit&)> killAnswererAt;
  // Told of each file's progress on either side.
  LinkEvents* callerProgress = nullptr;
  LinkEvents* answererProgress = nullptr;
  // Whether each side offers (and takes) the extended transfer; the basic
  // protocol alone by default.
  bool callerExtended = false;
  bool answererExtended = false;
  // Whether an extended call may go secure.
  bool secure = true;
  // The line's rate both modems told with their CONNECT (0: none told).
  uint32_t connectRate = 0;
  // The extended features each side offers (fewer: an earlier program).
  uint16_t callerFeatures = kOurFeatures;
  uint16_t answererFeatures = kOurFeatures;
  // The stations' program directories (their stations.opt); none by default.
  std::string callerDir, answererDir;
  // The answerer's policies when they must outlive one call (its count of
  // failed identifications); by default its own, of answererDir.
  CallPolicies* answererPolicies = nullptr;
};

// Nonces from the run's seed, so that a seed repeats its run byte for byte.
inline std::function<void(uint8_t*, size_t)> SeededNonces(uint64_t seed) {
  auto rng = std::make_shared<std::mt19937_64>(seed);
  return [rng](uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = uint8_t((*rng)());
  };
}

// The inbox as a killed answerer leaves it.
class KilledInbox {
 public:
  explicit KilledInbox(const fs::path& inbox) : inbox_(inbox) {}
  ~KilledInbox() {
    std::error_code ec;
    fs::remove_all(Saved(), ec);
  }
  // Under the line's lock, in the answerer's thread: its file operations so
  // far are done and no further one has begun.
  void Take() {
    fs::remove_all(Saved());
    fs::copy(inbox_, Saved(), fs::copy_options::recursive);
    taken_ = true;
  }
  void PutBack() {
    if (!taken_) return;
    fs::remove_all(inbox_);
    fs::rename(Saved(), inbox_);
  }
  bool taken() const { return taken_; }

 private:
  fs::path Saved() const { return inbox_.string() + ".killed"; }
  fs::path inbox_;
  bool taken_ = false;
};

// The names in `dir`, sorted.
inline std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sends `names` from `dir` as the shells do, deleting each delivered one,
// and the end of files unless one broke off. `delivered`, `refused`,
// `failed`: names by outcome. As the scheduler does, it names the next
// files ahead when the link asks (`lookAhead`), in the same order.
inline void SendEach(ModemLink& link, const fs::path& dir, const std::vector<std::string>& names,
                     const std::function<std::string(const std::string&)>& pathOf,
                     std::vector<std::string>& delivered, std::vector<std::string>* refused,
                     std::vector<std::string>* failed, bool lookAhead = true) {
  const auto pathFor = [&](const std::string& name) { return pathOf ? pathOf(name) : (dir / name).string(); };
  size_t named = 0;  // names the link has had, in hand or ahead
  if (lookAhead)
    link.LookAhead([&](std::string& path, std::string& name) {
      if (named >= names.size()) return false;
      name = names[named++];
      path = pathFor(name);
      return true;
    });
  struct EndLookAhead {
    ModemLink& link;
    ~EndLookAhead() { link.LookAhead({}); }
  } endLookAhead{link};
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    named = std::max(named, i + 1);
    std::string path = pathFor(name);
    const Sent outcome = link.Send(path.c_str(), name.c_str()).outcome;
    if (outcome == Sent::Delivered) {
      delivered.push_back(name);
      std::error_code ec;
      fs::remove(path, ec);
    } else if (outcome == Sent::Refused) {
      if (refused) refused->push_back(name);
    } else {
      if (failed) failed->push_back(name);
      return;
    }
  }
  link.SendNoMoreFiles();
}

inline CallResult RunCall(const Dirs& dirs, Call call) {
  VirtualTime time;
  SimLine line(time, call.seed, call.line);
  std::string inboxDir = call.inboxDir ? *call.inboxDir : dirs.inbox.string();
  KilledInbox killed(inboxDir);
  if (call.killAnswererAt) {
    line.SetFaults([&killed, kill = call.killAnswererAt, faults = call.faults](
                       const LineUnit& u, std::mt19937_64& rng) {
      if (!killed.taken() && u.direction == 1 && kill(u)) {
        killed.Take();
        return LineFault{LineFault::Cut};
      }
      return faults ? faults(u, rng) : LineFault{};
    });
  } else if (call.faults) {
    line.SetFaults(call.faults);
  }
  int callerId = time.Join(), answererId = time.Join();
  Station caller(time, line, 0, callerId), answerer(time, line, 1, answererId);
  caller.events = call.callerProgress;
  answerer.events = call.answererProgress;
  caller.offer.extended = call.callerExtended;
  answerer.offer.extended = call.answererExtended;
  caller.offer.secure = answerer.offer.secure = call.secure;
  caller.connectRate = answerer.connectRate = call.connectRate;
  caller.offer.features = call.callerFeatures;
  answerer.offer.features = call.answererFeatures;
  caller.SetProgramDirectory(call.callerDir.c_str());
  answerer.SetProgramDirectory(call.answererDir.c_str());
  if (call.answererPolicies) answerer.offer.policies = call.answererPolicies;
  caller.offer.makeNonce = SeededNonces(call.seed * 2 + 1);
  answerer.offer.makeNonce = SeededNonces(call.seed * 2 + 2);

  std::vector<std::string> names = call.names.empty() ? FilesIn(dirs.outbox) : call.names;
  const std::string replyInbox = dirs.replyInbox.string();

  StationRecord known{};
  std::strcpy(known.name, "Branch");
  std::strcpy(known.login, "branch");
  std::strcpy(known.password, "secret");
  std::snprintf(known.inboxDir, sizeof known.inboxDir, "%s", inboxDir.c_str());

  CallResult r;
  std::thread callerThread([&] {
    r.loggedIn = caller.Login(call.login, call.password);
    if (r.loggedIn) {
      r.bothWays = caller.ReceiveAlongside(replyInbox.c_str());
      SendEach(caller, dirs.outbox, names, call.pathOf, r.delivered, &r.refused, &r.failed, call.lookAhead);
      if (r.bothWays) caller.ReceiveFiles(replyInbox.c_str());
    }
    caller.HangUp();
    r.callerEndedMs = caller.clock().TickMs();
    time.Leave(callerId);
  });
  std::thread answererThread([&] {
    int32_t index = -1;
    r.verified = answerer.VerifyCaller(&known, 1, index);
    if (r.verified) {
      if (answerer.ReceiveAlongside(known.inboxDir))
        SendEach(answerer, dirs.replyOutbox, FilesIn(dirs.replyOutbox), nullptr, r.sentBack, nullptr, nullptr);
      r.received = answerer.ReceiveFiles(known.inboxDir);
    } else {
      answerer.HangUp();
    }
    time.Leave(answererId);
  });
  callerThread.join();
  answererThread.join();
  killed.PutBack();
  r.answererKilled = killed.taken();
  r.callerLog = caller.log;
  r.answererLog = answerer.log;
  r.callerLost = caller.LostBytes();
  r.answererLost = answerer.LostBytes();
  r.fromCaller = line.Sent(0);
  r.fromAnswerer = line.Sent(1);
  r.endedMs = caller.clock().TickMs();
  r.answererHangUps = answerer.hangUps;
  return r;
}

// What is wrong with the partials of `files` a killed answerer left: each
// must hold the first bytes of its file and nothing else. Empty when all hold.
inline std::string PartialsThatAreNoPrefix(const Dirs& dirs, const std::map<std::string, Bytes>& files) {
  std::string bad;
  for (const auto& [name, content] : files) {
    fs::path partial = dirs.inbox / kPartialDirName / PartialFileName(name, int32_t(content.size()));
    if (!fs::exists(partial)) continue;
    Bytes held = ReadAll(partial);
    if (held.size() > content.size() || !std::equal(held.begin(), held.end(), content.begin()))
      bad += name + ": the partial of " + std::to_string(held.size()) + " bytes is no prefix; ";
  }
  return bad;
}

inline int CountLines(const std::vector<std::string>& log, const std::string& line) {
  return int(std::count(log.begin(), log.end(), line));
}

// Units of `kind` (frames, byte 1) or acknowledgements of `code` (2 bytes).
inline int CountFrames(const std::vector<LineUnit>& units, uint8_t kind) {
  int n = 0;
  for (const auto& u : units) n += u.bytes.size() == 256 && u.bytes[1] == kind;
  return n;
}
inline int CountAcks(const std::vector<LineUnit>& units, uint8_t code) {
  int n = 0;
  for (const auto& u : units) n += u.bytes.size() == 2 && u.bytes[0] == code;
  return n;
}

// Drops, damages... the n-th unit (counting from 0) that `match` selects.
inline FaultPolicy Nth(int direction, std::function<bool(const LineUnit&)> match, int n,
                       LineFault fault) {
  auto seen = std::make_shared<int>(0);
  return [=](const LineUnit& u, std::mt19937_64&) {
    if (u.direction != direction || !match(u)) return LineFault{};
    return (*seen)++ == n ? fault : LineFault{};
  };
}
inline std::function<bool(const LineUnit&)> IsFrame(uint8_t kind) {
  return [kind](const LineUnit& u) { return u.bytes.size() == 256 && u.bytes[1] == kind; };
}
inline std::function<bool(const LineUnit&)> IsAck(uint8_t code) {
  return [code](const LineUnit& u) { return u.bytes.size() == 2 && u.bytes[0] == code; };
}

inline LineFault Drop() { return {LineFault::Drop}; }
inline LineFault Damage(int position, uint8_t mask = 0x20) {
  return {LineFault::Damage, position, mask};
}

}  // namespace sim
