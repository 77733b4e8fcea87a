// A randomized campaign: files of random sizes and contents sent over a line
// with random faults, then once more over a clean line. Every run is checked
// for lost, corrupted or doubled files and for files stored where they do
// not belong. A second campaign kills the answering program at a random
// unit of the faulty call: what it leaves must be the files' first bytes.
//
//   BRENKO_CAMPAIGN_RUNS=n    number of seeds (default 10000)
//   BRENKO_KILLED_RUNS=n      number of seeds with a kill (default 200)
//   BRENKO_CAMPAIGN_FIRST=s   first seed (default 1)
//   BRENKO_CAMPAIGN_SEED=s    run this one seed only, with its logs
//   BRENKO_CAMPAIGN_JOBS=j    runs at a time (default 2)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "link/store/partial_file.h"
#include "platform/text.h"
#include "sim_call.h"

using namespace brenko;

namespace {

using namespace sim;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

struct Plan {
  std::map<std::string, Bytes> files;
  std::map<std::string, Bytes> replies;  // the answerer's files for the caller
  double drop = 0, damage = 0, truncate = 0, delay = 0;
  int quietFrom[2] = {-1, -1};  // every unit from this index on is lost
  int cutAt = -1;               // the caller's unit at which the carrier drops
  int spareFirst = 0;           // units of each direction left alone (the handshake)
};

// `large`: a quarter of the files span several windows of the extended
// transfer's frames.
Bytes RandomContent(std::mt19937_64& rng, bool large) {
  static const size_t kSizes[] = {0, 1, 245, 246, 247, 491, 492, 493, 738};
  size_t size = rng() % 3 ? size_t(rng() % 3000) : kSizes[rng() % std::size(kSizes)];
  if (large && rng() % 4 == 0) size = size_t(rng() % 40000);
  Bytes b(size);
  switch (rng() % 4) {
    case 0:  // zeros
      break;
    case 1: {  // a block repeated, with a different tail
      Bytes block(PAYLOAD_SIZE);
      for (auto& v : block) v = uint8_t(rng());
      for (size_t i = 0; i < size; ++i) b[i] = block[i % PAYLOAD_SIZE];
      if (size > 300) b[size - 1 - rng() % 50] ^= 0x5A;
      break;
    }
    default:
      for (auto& v : b) v = uint8_t(rng());
  }
  return b;
}

Plan MakePlan(uint64_t seed, bool extended) {
  std::mt19937_64 rng(seed);
  Plan p;
  int files = 1 + int(rng() % 3);
  for (int i = 0; i < files; ++i) p.files["f" + std::to_string(i) + ".dat"] = RandomContent(rng, extended);
  // Between two stations of ours the answerer has files for the caller too
  // (the killed runs keep its outbox empty).
  const int replies = extended ? 1 + int(rng() % 3) : 0;
  for (int i = 0; i < replies; ++i) p.replies["r" + std::to_string(i) + ".dat"] = RandomContent(rng, true);
  static const double kLevels[] = {0, 0.01, 0.03, 0.08, 0.2};
  double level = kLevels[rng() % std::size(kLevels)];
  p.drop = level * double(rng() % 100) / 100;
  p.damage = level * double(rng() % 100) / 100;
  p.truncate = level * double(rng() % 100) / 200;
  p.delay = level * double(rng() % 100) / 200;
  if (rng() % 8 == 0) p.quietFrom[rng() % 2] = 3 + int(rng() % 40);
  if (rng() % 10 == 0) p.cutAt = 3 + int(rng() % 40);
  p.spareFirst = rng() % 10 ? 3 : 0;
  // A run of small files that go pipelined, several in flight at once.
  if (extended && rng() % 3 == 0) {
    const int small = 3 + int(rng() % 10);
    for (int i = 0; i < small; ++i) {
      Bytes b(rng() % 800);
      for (auto& v : b) v = uint8_t(rng());
      p.files["p" + std::to_string(i) + ".dat"] = b;
    }
  }
  return p;
}

// For the kills: files of several blocks, most of them equal to their
// neighbours, and whole frames lost, so that blocks are often taken for
// repeats (the receiver's one uncertain guess) before the kill.
// In the extended transfer the files are larger, so that a kill finds
// one in the middle of its frames.
Plan MakeKilledPlan(uint64_t seed, bool extended) {
  std::mt19937_64 rng(seed);
  Plan p;
  int files = 1 + int(rng() % 2);
  const size_t blocks = extended ? 16 + rng() % 160 : 2 + rng() % 12;
  for (int i = 0; i < files; ++i) {
    Bytes b(PAYLOAD_SIZE * blocks + rng() % PAYLOAD_SIZE, 0);
    for (size_t at = 0; at < b.size(); at += PAYLOAD_SIZE)
      if (rng() % 4 == 0) b[at + rng() % std::min<size_t>(PAYLOAD_SIZE, b.size() - at)] = uint8_t(1 + rng() % 255);
    // Zeros compress to a frame or two: half of them random instead.
    if (extended && rng() % 2)
      for (auto& v : b) v = uint8_t(rng());
    p.files["f" + std::to_string(i) + ".dat"] = b;
  }
  p.drop = 0.05 + double(rng() % 100) / 700;
  p.damage = double(rng() % 100) / 2000;
  p.truncate = double(rng() % 100) / 2000;
  p.spareFirst = 3;
  return p;
}

FaultPolicy PolicyOf(const Plan& p) {
  return [p](const LineUnit& u, std::mt19937_64& rng) {
    if (u.direction == 0 && u.index == p.cutAt) return LineFault{LineFault::Cut};
    if (p.quietFrom[u.direction] >= 0 && u.index >= p.quietFrom[u.direction]) return Drop();
    if (u.index < p.spareFirst) return LineFault{};
    double x = double(rng() % 1'000'000) / 1e6;
    if ((x -= p.drop) < 0) return Drop();
    if ((x -= p.damage) < 0)
      return Damage(int(rng() % u.bytes.size()), uint8_t(1 + rng() % 255));
    if ((x -= p.truncate) < 0) return LineFault{LineFault::Truncate, int(rng() % u.bytes.size())};
    if ((x -= p.delay) < 0) return LineFault{LineFault::Delay, 0, 0, uint32_t(rng() % 3000)};
    return LineFault{};
  };
}

// What is wrong with one direction's files: `delivered`, every name a
// SendFile so far reported delivered. Empty when all holds.
std::string CheckDirection(const fs::path& outbox, const fs::path& inbox, const std::map<std::string, Bytes>& files,
                           const std::vector<std::string>& delivered, bool afterCleanCall) {
  std::ostringstream bad;
  for (const auto& name : delivered)
    if (ReadAll(inbox / name) != files.at(name)) bad << name << " delivered but differs; ";
  for (const auto& [name, content] : files) {
    bool isDelivered = std::find(delivered.begin(), delivered.end(), name) != delivered.end();
    if (!isDelivered && ReadAll(outbox / name) != content) bad << name << " not whole at the sender; ";
    if (afterCleanCall && !isDelivered) bad << name << " not delivered on a clean line; ";
  }
  for (const auto& e : fs::directory_iterator(inbox)) {
    std::string n = e.path().filename().string();
    if (e.is_directory() && n == kPartialDirName) {
      for (const auto& p : fs::directory_iterator(e.path()))
        if (!p.is_regular_file() || afterCleanCall) bad << "left in the partial area: " << p.path().filename() << "; ";
      continue;
    }
    auto it = files.find(n);
    if (!e.is_regular_file() || it == files.end())
      bad << "unexpected " << n << " in the inbox; ";
    else if (ReadAll(e.path()) != it->second)
      bad << n << " in the inbox differs; ";
  }
  return bad.str();
}

// Everything found wrong in the directories of both directions.
std::string CheckDirs(const Dirs& dirs, const Plan& plan, const std::vector<std::string>& delivered,
                      const std::vector<std::string>& sentBack, const CallResult& r, bool afterCleanCall) {
  std::ostringstream bad;
  bad << CheckDirection(dirs.outbox, dirs.inbox, plan.files, delivered, afterCleanCall);
  std::string back = CheckDirection(dirs.replyOutbox, dirs.replyInbox, plan.replies, sentBack, afterCleanCall);
  if (!back.empty()) bad << "answerer to caller: " << back;
  for (const auto& e : fs::directory_iterator(dirs.root)) {
    auto n = e.path().filename().string();
    if (n != "in" && n != "out" && n != "reply-in" && n != "reply-out") bad << "stray " << n << "; ";
  }
  if (r.endedMs > 4 * 3600 * 1000ull) bad << "the call ran " << r.endedMs / 1000 << " s; ";
  return bad.str();
}

// The units of a call in time order, with what the line did to each.
void PrintUnits(const CallResult& r) {
  std::vector<LineUnit> all = r.fromCaller;
  all.insert(all.end(), r.fromAnswerer.begin(), r.fromAnswerer.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const LineUnit& a, const LineUnit& b) { return a.atUs < b.atUs; });
  static const char* kFaults[] = {"", "DROP", "DAMAGE", "TRUNCATE", "DELAY", "CUT", "REPLACE"};
  for (const auto& u : all) {
    bool frame = u.bytes.size() == 256;
    std::printf("%10.3f %s %s %3d len %3d  %s %d\n", double(u.atUs) / 1e6,
                u.direction ? "<-" : "->", frame ? "frame" : "ack  ", frame ? u.bytes[1] : u.bytes[0],
                frame ? u.bytes[7] : 0, kFaults[u.fault.kind],
                u.fault.kind == LineFault::Delay ? int(u.fault.delayMs) : u.fault.position);
  }
}

std::atomic<uint64_t> interruptedRuns{0};  // runs whose faulty call left a file undelivered
std::atomic<uint64_t> killedWithPartial{0};  // killed runs that left some partial behind
std::atomic<uint64_t> linesLost{0};          // runs whose faulty call lost bytes on the line
std::atomic<uint64_t> extendedCalls{0};      // faulty calls that went in the extended transfer
std::atomic<uint64_t> secureCalls{0};        // and of those, the sealed ones
std::atomic<uint64_t> bothWaysCalls{0};      // faulty calls that delivered files both ways

std::atomic<uint64_t> pipelinedCalls{0};     // faulty calls that delivered four files or more one way

bool AnyPartial(const Dirs& dirs) {
  std::error_code ec;
  for (const auto& p : fs::directory_iterator(dirs.inbox / kPartialDirName, ec))
    if (fs::file_size(p.path()) > 0) return true;
  return false;
}

// The files of `files` the inbox holds some bytes of, not yet whole.
int Partials(const Dirs& dirs, const std::map<std::string, Bytes>& files) {
  int n = 0;
  std::error_code ec;
  for (const auto& [name, content] : files)
    n += fs::file_size(dirs.inbox / kPartialDirName / PartialFileName(name, int32_t(content.size())), ec) > 0 && !ec;
  return n;
}

// Runs one seed; an empty result means every invariant held. `killed`: the
// answerer is killed at a random unit of the faulty call. `extended`: both
// stations offer the extended transfer (the handshake's faults may still
// leave them in the basic one).
std::string RunSeed(uint64_t seed, bool verbose, bool killed, bool extended) {
  Plan plan = killed ? MakeKilledPlan(seed, extended) : MakePlan(seed, extended);
  Dirs dirs("campaign");
  for (const auto& [name, content] : plan.files) WriteAll(dirs.outbox / name, content);
  for (const auto& [name, content] : plan.replies) WriteAll(dirs.replyOutbox / name, content);
  Call call;
  call.seed = seed;
  call.callerExtended = call.answererExtended = extended;
  call.secure = seed % 2 == 0;  // half the extended calls sealed
  // Two calls in three on modems that told the line's rate at CONNECT
  // (both ways, frames and window by time from the first frame).
  call.connectRate = seed % 3 ? call.line.bitsPerSecond : 0;
  call.faults = PolicyOf(plan);
  if (killed) {
    // Both ways, the answerer also sends its end frame (and again when its
    // answer is lost): its units run further.
    int unit = 4 + int(std::mt19937_64(~seed)() % 30);
    call.killAnswererAt = [unit](const LineUnit& u) { return u.index == unit; };
  }
  CallResult first = RunCall(dirs, call);
  if (verbose) {
    for (const auto& l : first.callerLog) std::printf("caller: %s\n", Cp1251ToUtf8(l).c_str());
    for (const auto& l : first.answererLog) std::printf("answerer: %s\n", Cp1251ToUtf8(l).c_str());
    for (const auto& [name, content] : plan.files) std::printf("file %s: %zu bytes\n", name.c_str(), content.size());
    for (const auto& [name, content] : plan.replies) std::printf("reply %s: %zu bytes\n", name.c_str(), content.size());
    PrintUnits(first);
  }
  std::vector<std::string> delivered = first.delivered, sentBack = first.sentBack;
  std::string bad = PartialsThatAreNoPrefix(dirs, plan.files) + CheckDirs(dirs, plan, delivered, sentBack, first, false);
  // Files are stored whole and in order, however many are in flight: a
  // break leaves the one in hand.
  if (Partials(dirs, plan.files) > 1) bad += std::to_string(Partials(dirs, plan.files)) + " partials; ";
  if (!bad.empty()) return "after the faulty call: " + bad;
  if (first.answererKilled && AnyPartial(dirs)) ++killedWithPartial;

  if (!killed && delivered.size() < plan.files.size()) ++interruptedRuns;
  if (first.callerLost > 0 || first.answererLost > 0) ++linesLost;
  if (CountLines(first.callerLog, "Протокол: расширенный") > 0) ++extendedCalls;
  if (CountLines(first.answererLog, "Вызов защищен") > 0) ++secureCalls;
  if (!first.delivered.empty() && !first.sentBack.empty()) ++bothWaysCalls;
  if (first.delivered.size() >= 4) ++pipelinedCalls;
  Call cleanCall;
  cleanCall.callerExtended = cleanCall.answererExtended = extended;
  cleanCall.secure = call.secure;
  CallResult clean = RunCall(dirs, cleanCall);
  if (verbose) {
    for (const auto& l : clean.callerLog) std::printf("clean caller: %s\n", Cp1251ToUtf8(l).c_str());
    for (const auto& l : clean.answererLog) std::printf("clean answerer: %s\n", Cp1251ToUtf8(l).c_str());
  }
  delivered.insert(delivered.end(), clean.delivered.begin(), clean.delivered.end());
  sentBack.insert(sentBack.end(), clean.sentBack.begin(), clean.sentBack.end());
  bad = CheckDirs(dirs, plan, delivered, sentBack, clean, true);
  if (!bad.empty()) return "after the clean call: " + bad;
  return "";
}

// Runs `runs` seeds from BRENKO_CAMPAIGN_FIRST; the failures, each with how
// to reproduce it.
std::vector<std::string> RunSeeds(uint64_t runs, bool killed, bool extended) {
  const uint64_t first = EnvNumber("BRENKO_CAMPAIGN_FIRST", 1);
  const unsigned jobs = unsigned(EnvNumber("BRENKO_CAMPAIGN_JOBS", 2));
  std::atomic<uint64_t> next{first};
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j)
    workers.emplace_back([&] {
      for (uint64_t seed; (seed = next++) < first + runs;) {
        std::string bad = RunSeed(seed, false, killed, extended);
        if (bad.empty()) continue;
        std::lock_guard<std::mutex> lock(failuresMutex);
        failures.push_back("seed " + std::to_string(seed) + ": " + bad +
                           " (reproduce: BRENKO_CAMPAIGN_SEED=" + std::to_string(seed) + ")");
      }
    });
  for (auto& w : workers) w.join();
  return failures;
}

void RandomFaultsCampaign(bool extended) {
  if (uint64_t one = EnvNumber("BRENKO_CAMPAIGN_SEED", 0)) {
    std::string bad = RunSeed(one, true, false, extended);
    EXPECT_EQ(bad, "") << "seed " << one;
    return;
  }
  interruptedRuns = linesLost = extendedCalls = secureCalls = bothWaysCalls = pipelinedCalls = 0;
  const uint64_t runs = EnvNumber("BRENKO_CAMPAIGN_RUNS", 10000);
  std::vector<std::string> failures = RunSeeds(runs, false, extended);
  for (const auto& f : failures) ADD_FAILURE() << f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " runs broke an invariant";
  // The faults must really hit the transfers, or the campaign proves
  // nothing: the basic protocol breaks off under them, the extended one
  // mostly sends again.
  if (!extended) {
    EXPECT_GT(interruptedRuns * 5, runs) << interruptedRuns << " of " << runs << " runs interrupted";
    return;
  }
  EXPECT_GT(interruptedRuns * 20, runs) << interruptedRuns << " of " << runs << " runs interrupted";
  EXPECT_GT(linesLost * 4, runs) << linesLost << " of " << runs << " runs lost bytes on the line";
  EXPECT_GT(extendedCalls * 4, runs * 3) << extendedCalls << " of " << runs << " calls went extended";
  EXPECT_GT(secureCalls * 3, runs) << secureCalls << " of " << runs << " calls were sealed";
  EXPECT_GT(bothWaysCalls * 3, runs) << bothWaysCalls << " of " << runs << " calls delivered files both ways";
  EXPECT_GT(pipelinedCalls * 8, runs) << pipelinedCalls << " of " << runs << " calls delivered four files or more";
}

void KilledCampaign(bool extended) {
  if (uint64_t one = EnvNumber("BRENKO_CAMPAIGN_SEED", 0)) {
    std::string bad = RunSeed(one, true, true, extended);
    EXPECT_EQ(bad, "") << "seed " << one;
    return;
  }
  killedWithPartial = 0;
  const uint64_t runs = EnvNumber("BRENKO_KILLED_RUNS", 200);
  std::vector<std::string> failures = RunSeeds(runs, true, extended);
  for (const auto& f : failures) ADD_FAILURE() << f;
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << runs << " runs broke an invariant";
  // Kills that leave nothing half received would prove nothing.
  EXPECT_GT(killedWithPartial * 5, runs) << killedWithPartial << " of " << runs
                                         << " kills left a partial";
}

TEST(TransferCampaign, RandomFaultsNeverLoseCorruptOrDoubleAFile) { RandomFaultsCampaign(false); }
TEST(TransferCampaign, AnswererKilledAtRandomLeavesPrefixesThatResumeWhole) { KilledCampaign(false); }
TEST(ExtendedCampaign, RandomFaultsNeverLoseCorruptOrDoubleAFile) { RandomFaultsCampaign(true); }
TEST(ExtendedCampaign, AnswererKilledAtRandomLeavesPrefixesThatResumeWhole) { KilledCampaign(true); }

}  // namespace
