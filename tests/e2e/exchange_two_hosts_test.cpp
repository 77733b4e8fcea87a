// Two hub hosts, each its own program directory and modem, serve one branch
// from one station set: the branch's inbox and outbox, and the station
// locks and the pair keys, in a directory both reach (a network share in
// real life; here one local file system, or an NFS mount when
// BRENKO_TEST_SHARE names one). Every call is secure: the branch pairs with
// whichever hub it meets first, and the other calls under that key. Every
// file goes once, the branch is in one call at a time, and a host killed
// mid-file leaves the station, and the partial, to the other.
#include <csignal>
#include <cstdlib>

#include "config/pair_key_file.h"
#include "exchange_world.h"

namespace exchange {
namespace {

struct HistoryCall {
  std::string start, end, result;
};

// The calls with the branch in a hub's call history.
std::vector<HistoryCall> CallsWithBranch(const std::string& history) {
  std::vector<HistoryCall> calls;
  std::istringstream in(history);
  const auto field = [](const std::string& line, const std::string& name) {
    const std::string tag = "\"" + name + "\":\"";
    const size_t at = line.find(tag);
    if (at == std::string::npos) return std::string();
    const size_t from = at + tag.size();
    return line.substr(from, line.find('"', from) - from);
  };
  for (std::string line; std::getline(in, line);)
    if (field(line, "station") == "BranchB") calls.push_back({field(line, "start"), field(line, "end"), field(line, "result")});
  return calls;
}

// The bytes modem `from` sent to `to` in each call of the transcript.
std::vector<long long> CallBytes(const std::string& transcript, const std::string& from, const std::string& to) {
  std::vector<long long> bytes;
  std::istringstream in(transcript);
  const std::string tag = "; " + from + " -> " + to + ": ";
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(tag);
    if (line.find(" ended (") != std::string::npos && at != std::string::npos)
      bytes.push_back(std::stoll(line.substr(at + tag.size())));
  }
  return bytes;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TwoHosts : public World {
 protected:
  fs::path share;

  void SetUp() override {
    World::SetUp();
    const char* mounted = std::getenv("BRENKO_TEST_SHARE");
    share = mounted && *mounted ? fs::path(mounted) / Root().filename() : Root() / "share";
    fs::remove_all(share);
    for (const char* sub : {"inbox", "outbox", "locks", "keys"}) fs::create_directories(share / sub);
    // Root would open any lock or key file the other host made: the hosts
    // run as the unprivileged user a service has (as root, as nobody).
    RunStationsAsNobody();
  }
  // The share and the stations' directories become the hosts' user, the
  // files the test put on them included.
  void HandOverAll(const std::vector<std::string>& stations = {}) {
    ASSERT_NO_FATAL_FAILURE(HandOver(stations));
    if (share.parent_path() != Root()) ASSERT_NO_FATAL_FAILURE(HandOverTree(share));
  }
  void TearDown() override {
    World::TearDown();
    if (!HasFailure()) fs::remove_all(share);
  }

  // Hubs H1 (101) and H2 (102) on the share; the branch B (202) calls 101,
  // then 102. Secure calls, under the pair key the hubs share (neither has
  // a station key, so both read the file alike).
  void SetUpHubs() {
    ASSERT_NO_FATAL_FAILURE(StartLine({{"H1", "101"}, {"H2", "102"}, {"B", "202"}}));
    for (const char* hub : {"H1", "H2"}) {
      ASSERT_NO_FATAL_FAILURE(Configure(hub, {{"BranchB", "B"}}, {{"retryPause", "2"}}));
      ASSERT_NO_FATAL_FAILURE(Tool(hub, {"station", "edit", "1", "inboxDir=" + (share / "inbox").string(),
                                         "outboxDir=" + (share / "outbox").string()}));
      ASSERT_NO_FATAL_FAILURE(Tool(hub, {"set", "stationLockDir", (share / "locks").string()}));
      ASSERT_NO_FATAL_FAILURE(Tool(hub, {"set", "pairKeysDir", (share / "keys").string()}));
    }
    ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Hub", "H1", "branch", "secret", ""}}, {{"retryPause", "2"}}));
    ASSERT_NO_FATAL_FAILURE(Tool("B", {"station", "edit", "1", "otherPhones=102"}));
    ASSERT_NO_FATAL_FAILURE(HandOverAll({"H1", "H2", "B"}));
  }
  // The branch and the hubs' shared file hold a pair key in common (a call
  // caught mid-rotation leaves one side a key ahead), and neither hub keeps
  // a file of its own.
  void ExpectOnePairing() {
    PairKeyTable hubs, branch;
    std::string why;
    ASSERT_TRUE(LoadPairKeys(Dir("H1").string().c_str(), "", hubs, why)) << why;
    ASSERT_TRUE(LoadPairKeys(Dir("B").string().c_str(), "", branch, why)) << why;
    ASSERT_TRUE(hubs.count("branch") && branch.count("branch"));
    EXPECT_TRUE(hubs["branch"].Paired());
    ASSERT_TRUE(branch["branch"].Paired());
    const auto& held = hubs["branch"].keys;
    EXPECT_TRUE(std::any_of(branch["branch"].keys.begin(), branch["branch"].keys.end(), [&](const auto& k) {
      return std::find(held.begin(), held.end(), k) != held.end();
    }));
    for (const char* hub : {"H1", "H2"}) EXPECT_FALSE(fs::exists(Dir(hub) / kPairKeysFileName)) << hub;
  }
  bool PassedOver(const std::string& hub) {
    return Program(hub).Errors().find("station BranchB is in a call on another line or host") != std::string::npos;
  }
};

TEST_F(TwoHosts, BothUpEveryFileGoesOnceAndTheBranchIsInOneCallAtATime) {
  ASSERT_NO_FATAL_FAILURE(SetUpHubs());
  for (const char* who : {"B", "H1", "H2"}) ASSERT_NO_FATAL_FAILURE(Start(who));
  std::map<std::string, std::string> down, up;
  for (int i = 0; i < 6; ++i) down["d" + std::to_string(i) + ".bin"] = RandomBytes(3000 + 500 * i, 100 + i);
  for (int i = 0; i < 3; ++i) up["u" + std::to_string(i) + ".bin"] = RandomBytes(2000 + 700 * i, 200 + i);
  for (const auto& [name, bytes] : down) WriteWholeFile(share / "outbox" / name, bytes);
  for (const auto& [name, bytes] : up) WriteWholeFile(Outbox("B", "H1") / name, bytes);
  ASSERT_NO_FATAL_FAILURE(HandOverAll());

  for (const auto& [name, bytes] : down) ASSERT_TRUE(WaitForFile(Inbox("B", "H1") / name, bytes)) << name;
  for (const auto& [name, bytes] : up) ASSERT_TRUE(WaitForFile(share / "inbox" / name, bytes)) << name;
  ASSERT_TRUE(WaitUntil([&] { return FilesIn(share / "outbox").empty() && FilesIn(Outbox("B", "H1")).empty(); }, 240s));
  EXPECT_EQ(FilesIn(Inbox("B", "H1")).size(), down.size());
  EXPECT_EQ(FilesIn(share / "inbox").size(), up.size());
  // Both hubs scanned the same outbox at the same ticks: one called, the
  // other found the station taken.
  EXPECT_TRUE(PassedOver("H1") || PassedOver("H2"));

  // Calls that reached the branch never overlap across the hubs (times to
  // the second, one time zone). Each connected call of the line is in one
  // hub's history once it has been hung up.
  const auto connected = [&](const char* hub) {
    std::vector<HistoryCall> calls;
    for (const HistoryCall& c : CallsWithBranch(ReadWholeFile(Dir(hub) / "calls.jsonl")))
      if (c.result != "no connection") calls.push_back(c);
    return calls;
  };
  ASSERT_TRUE(WaitUntil([&] {
    const size_t calls = CallBytes(LineLog(), "202", "101").size() + CallBytes(LineLog(), "202", "102").size();
    return calls > 0 && connected("H1").size() + connected("H2").size() == calls;
  }, 60s));
  for (const HistoryCall& a : connected("H1"))
    for (const HistoryCall& b : connected("H2"))
      EXPECT_TRUE(a.end <= b.start || b.end <= a.start)
          << "H1 " << a.start << ".." << a.end << " and H2 " << b.start << ".." << b.end;
  ExpectOnePairing();
}

TEST_F(TwoHosts, AHostKilledMidFileLeavesTheStationAndThePartialToTheOther) {
  ASSERT_NO_FATAL_FAILURE(SetUpHubs());
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("H1"));
  const std::string big = RandomBytes(240000, 77), small = RandomBytes(900, 78);
  WriteWholeFile(share / "outbox" / "a-big.bin", big);
  WriteWholeFile(share / "outbox" / "b-small.bin", small);
  ASSERT_NO_FATAL_FAILURE(HandOverAll());
  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("B", "H1")) > 0; }, 240s));
  ASSERT_NO_FATAL_FAILURE(Start("H2"));
  // H2 finds the file H1 holds open (or, had H1 not opened it yet, the
  // station taken by H1's call) and lets it be.
  const std::string heldText = "Файл отложен, он открыт другой программой: " + (share / "outbox" / "a-big.bin").string();
  ASSERT_TRUE(WaitUntil([&] { return !LinesOf(Log("H2"), heldText).empty() || PassedOver("H2"); }, 60s));
  ASSERT_TRUE(fs::exists(share / "outbox" / "a-big.bin"));
  EXPECT_TRUE(CallBytes(LineLog(), "102", "202").empty());
  EXPECT_NE(Program("H1").Stop(SIGKILL), -1);
  const uintmax_t held = PartialBytes(Inbox("B", "H1"));
  ASSERT_GT(held, 0u);
  ASSERT_LT(held, big.size());

  ASSERT_TRUE(WaitForFile(Inbox("B", "H1") / "a-big.bin", big, 400s));
  ASSERT_TRUE(WaitForFile(Inbox("B", "H1") / "b-small.bin", small, 240s));
  EXPECT_TRUE(WaitUntil([&] { return FilesIn(share / "outbox").empty(); }, 240s));
  EXPECT_EQ(FilesIn(Inbox("B", "H1")), (std::vector<std::string>{"a-big.bin", "b-small.bin"}));
  // H2's call carried the rest, not the whole file again.
  std::vector<long long> sent;
  ASSERT_TRUE(WaitUntil([&] { return !(sent = CallBytes(LineLog(), "102", "202")).empty(); }, 60s));
  EXPECT_LT(sent.back(), (long long)(big.size() - held) + 30000) << "held " << held;
  // H2's call was under the key the branch agreed with H1.
  ExpectOnePairing();
}

}  // namespace
}  // namespace exchange
