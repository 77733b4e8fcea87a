// Our stations against a far station that keeps its frame buffer for its
// whole life and changes only the bytes each reply names: whatever we wrote
// into an earlier frame may come back in an echo. After each history of the
// buffers, files go both ways and every one of them is delivered.
#include <gtest/gtest.h>

#include "sim_call.h"
#include "link/ext/ext_negotiation.h"
#include "config/station_options.h"
#include "link/basic/payload_text.h"
#include "tests/support/literal_station.h"

using namespace brenko;

namespace {

using namespace sim;

constexpr const char* kLogin = "branch";
constexpr const char* kPassword = "secret";

// A station between its calls: what it keeps is its buffers and directories.
struct Party {
  Party(const std::string& tag, bool literal) : dirs(tag), literal(literal) {}
  Dirs dirs;
  bool literal;
  LinkFrame frame{};  // a station of ours
  AckFrame ack{};
  LiteralStation far;  // the literal one
  std::string programDir;  // ours: where its stations.opt is (none: defaults)
};

struct Outcome {
  std::vector<std::string> delivered, refused;
  int extendedSides = 0;  // our stations that logged the extended transfer
  std::vector<std::string> ourLog;
};

bool WentExtended(const Station& s) { return s.Logged("Протокол: расширенный"); }

std::vector<std::string> OutboxNames(const Party& p) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(p.dirs.outbox)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void CallAsOurs(Party& p, VirtualTime& time, SimLine& line, int id, Outcome& out) {
  Station s(time, line, 0, id);
  s.SetProgramDirectory(p.programDir.c_str());
  s.frame = p.frame;
  s.ack = p.ack;
  if (s.Login(kLogin, kPassword)) {
    bool bothWays = s.ReceiveAlongside(p.dirs.inbox.c_str());
    SendEach(s, p.dirs.outbox, OutboxNames(p), nullptr, out.delivered, &out.refused, nullptr);
    if (bothWays) s.ReceiveFiles(p.dirs.inbox.c_str());
  }
  s.HangUp();
  p.frame = s.frame;
  p.ack = s.ack;
  out.extendedSides += WentExtended(s);
  out.ourLog.insert(out.ourLog.end(), s.log.begin(), s.log.end());
}

void AnswerAsOurs(Party& p, VirtualTime& time, SimLine& line, int id, Outcome& out) {
  Station s(time, line, 1, id);
  s.SetProgramDirectory(p.programDir.c_str());
  s.frame = p.frame;
  s.ack = p.ack;
  StationRecord known{};
  std::strcpy(known.name, "Branch");
  std::strcpy(known.login, kLogin);
  std::strcpy(known.password, kPassword);
  std::snprintf(known.inboxDir, sizeof known.inboxDir, "%s", p.dirs.inbox.c_str());
  int32_t index = -1;
  if (s.VerifyCaller(&known, 1, index)) {
    if (s.ReceiveAlongside(known.inboxDir))
      SendEach(s, p.dirs.outbox, OutboxNames(p), nullptr, out.delivered, &out.refused, nullptr);
    s.ReceiveFiles(known.inboxDir);
  }
  s.HangUp();
  p.frame = s.frame;
  p.ack = s.ack;
  out.extendedSides += WentExtended(s);
  out.ourLog.insert(out.ourLog.end(), s.log.begin(), s.log.end());
}

void CallAsLiteral(Party& p, VirtualTime& time, SimLine& line, int id, Outcome& out) {
  auto port = line.MakePort(0, id);
  VirtualClock clock(time, id);
  p.far.Connect(*port, clock);
  bool all = p.far.Login(kLogin, kPassword);
  for (const std::string& name : OutboxNames(p)) {
    if (!all) break;
    std::string path = (p.dirs.outbox / name).string();
    if (p.far.SendFile(path, name)) {
      fs::remove(path);
      out.delivered.push_back(name);
    } else {
      all = false;
    }
  }
  if (all) p.far.SendNoMoreFiles();
  clock.SleepMs(1000);
  line.Cut();
}

void AnswerAsLiteral(Party& p, VirtualTime& time, SimLine& line, int id) {
  auto port = line.MakePort(1, id);
  VirtualClock clock(time, id);
  p.far.Connect(*port, clock);
  if (p.far.VerifyCaller(kLogin, kPassword)) p.far.ReceiveFiles(p.dirs.inbox.string());
  line.Cut();
}

// One call from `caller` to `answerer`, sending everything in the caller's outbox.
Outcome Exchange(Party& caller, Party& answerer) {
  VirtualTime time;
  SimLine line(time, 1);
  int callerId = time.Join(), answererId = time.Join();
  Outcome out;
  std::thread calling([&] {
    if (caller.literal)
      CallAsLiteral(caller, time, line, callerId, out);
    else
      CallAsOurs(caller, time, line, callerId, out);
    time.Leave(callerId);
  });
  std::thread answering([&] {
    if (answerer.literal)
      AnswerAsLiteral(answerer, time, line, answererId);
    else
      AnswerAsOurs(answerer, time, line, answererId, out);
    time.Leave(answererId);
  });
  calling.join();
  answering.join();
  return out;
}

struct File {
  std::string name;
  size_t size;
};

// Puts `files` into the caller's outbox, runs the call, and checks that each
// arrived whole, except those named in `refused`.
void Deliver(Party& caller, Party& answerer, const std::vector<File>& files,
             const std::vector<std::string>& refused, const std::string& context) {
  uint32_t seed = 1;
  for (const File& f : files) WriteAll(caller.dirs.outbox / f.name, Pattern(f.size, seed++));
  Outcome out = Exchange(caller, answerer);
  seed = 1;
  for (const File& f : files) {
    Bytes content = Pattern(f.size, seed++);
    if (std::find(refused.begin(), refused.end(), f.name) != refused.end()) continue;
    EXPECT_EQ(ReadAll(answerer.dirs.inbox / f.name), content) << context << ": " << f.name;
  }
  EXPECT_EQ(out.refused, refused) << context;
  // Two of ours agree on the extended transfer; with a literal station,
  // whatever its buffer holds, neither side leaves the basic one.
  EXPECT_EQ(out.extendedSides, caller.literal || answerer.literal ? 0 : 2) << context;
  EXPECT_EQ(OutboxNames(caller), refused) << context;
  for (const std::string& name : refused) fs::remove(caller.dirs.outbox / name);
}

struct Step {
  char caller, answerer;  // P: the station under test, Q: another of ours, L: literal
  std::vector<File> files;
  std::vector<std::string> refused;
};

struct History {
  const char* what;
  std::vector<Step> steps;
  // The agreement block of this stage left in the literal station's buffer
  // by a call of ours that broke right after writing it (0: none).
  int staleStage = 0;
};

// What a call of ours leaves in the literal station's buffer when the line
// breaks just after one of our frames of the agreement.
void LeaveStaleStage(LiteralStation& far, int stage) {
  LinkFrame f{};
  Negotiation n;
  for (size_t i = 0; i < n.caller.size(); ++i) n.caller[i] = uint8_t(0x11 * (i + 1));
  for (size_t i = 0; i < n.answerer.size(); ++i) n.answerer[i] = uint8_t(0x22 + i);
  n.features = kOurFeatures;
  static const uint8_t kKinds[] = {0, FRAME_HELLO, FRAME_HELLO_REPLY, FRAME_LOGIN, FRAME_LOGIN_ACCEPTED};
  if (stage >= kConfirm) PutOnlyPayloadText(f, kLogin);
  PutNegotiation(f, NegotiationStage(stage), n);
  f.kind = kKinds[stage];
  std::memcpy(far.frame, f.Bytes(), FRAME_SIZE);
}

TEST(LiteralStation, FilesGoBothWaysWhateverTheBuffersHold) {
  const History histories[] = {
      {"fresh start", {}},
      {"after receiving a small file from a literal station", {{'L', 'P', {{"small.txt", 100}}, {}}}},
      {"after sending a small file to one of ours", {{'P', 'Q', {{"small.txt", 100}}, {}}}},
      {"after a refused file", {{'Q', 'P', {{"CON", 100}}, {"CON"}}, {'P', 'Q', {{"CON", 100}}, {"CON"}}}},
      {"after a call between two of ours",
       {{'P', 'Q', {{"a.txt", 1000}, {"b.txt", 30}}, {}}, {'Q', 'P', {{"c.txt", 50}}, {}}}},
      // Its buffer then holds our offer, acceptance and confirmations.
      {"after the literal station answered ours and ours answered it",
       {{'P', 'L', {{"a.txt", 300}}, {}}, {'Q', 'L', {{"b.txt", 20}}, {}}, {'L', 'Q', {{"c.txt", 40}}, {}}}},
      {"holding our offer from a broken call", {}, kOffer},
      {"holding our acceptance from a broken call", {}, kAccept},
      {"holding our confirmation from a broken call", {}, kConfirm},
      {"holding our last confirmation from a broken call", {}, kConfirmed},
  };
  // Then, in each order, files of several block counts, short ones too.
  const std::vector<std::pair<char, char>> orders[] = {
      {{'P', 'L'}, {'L', 'P'}, {'P', 'L'}},
      {{'L', 'P'}, {'P', 'L'}, {'L', 'P'}},
  };
  const std::vector<File> files = {{"report.txt", 500}, {"tiny.txt", 10}, {"x.bin", 1000}};
  for (const History& h : histories) {
    for (const auto& order : orders) {
      Party p("lit-p", false), q("lit-q", false), l("lit-l", true);
      auto party = [&](char c) -> Party& { return c == 'P' ? p : c == 'Q' ? q : l; };
      if (h.staleStage) LeaveStaleStage(l.far, h.staleStage);
      for (const Step& s : h.steps)
        Deliver(party(s.caller), party(s.answerer), s.files, s.refused, std::string(h.what) + " (history)");
      int n = 0;
      for (auto [from, to] : order) {
        std::vector<File> round = files;
        for (File& f : round) f.name = std::to_string(++n) + "-" + f.name;
        Deliver(party(from), party(to), round, {}, std::string(h.what) + ", " + from + " to " + to);
      }
    }
  }
}

// A station of ours that takes only secure calls with this login refuses
// the literal station in both roles, before any password crosses the line.
TEST(LiteralStation, AStationRequiringSecureCallsRefusesItInBothRoles) {
  Party ours("lit-required-ours", false), literal("lit-required-far", true);
  ours.programDir = ours.dirs.root.string();
  WriteAll(ours.dirs.root / kStationOptionsFileName, Bytes{'b', 'r', 'a', 'n', 'c', 'h', '\t', 's', 'e', 'c', 'u', 'r',
                                                           'e', '=', 'r', 'e', 'q', 'u', 'i', 'r', 'e', 'd', '\r', '\n'});
  WriteAll(literal.dirs.outbox / "up.txt", Pattern(500, 1));
  WriteAll(ours.dirs.outbox / "down.txt", Pattern(500, 2));
  for (bool oursCalls : {true, false}) {
    Outcome out = oursCalls ? Exchange(ours, literal) : Exchange(literal, ours);
    const char* role = oursCalls ? "ours calling" : "ours answering";
    EXPECT_TRUE(out.delivered.empty()) << role;
    EXPECT_EQ(std::count(out.ourLog.begin(), out.ourLog.end(), "Незащищенный вызов отклонен"), 1) << role;
    EXPECT_TRUE(literal.dirs.InboxFiles().empty() && ours.dirs.InboxFiles().empty()) << role;
    // The literal station keeps every frame it got: our password is in none.
    const std::string held(reinterpret_cast<const char*>(literal.far.frame), sizeof literal.far.frame);
    EXPECT_EQ(held.find(kPassword), std::string::npos) << role;
  }
  EXPECT_TRUE(fs::exists(literal.dirs.outbox / "up.txt") && fs::exists(ours.dirs.outbox / "down.txt"));
}

}  // namespace
