// A head office's day over modemsim: four hub lines behind one number (a
// hunt group) and up to twelve branches, each its own program with files
// for the hub, the hub with files for each. Branches that call in while the
// hub's lines dial them, a hub modem that never picks up, and the hub
// killed mid-calls and started again must not lose, repeat or misplace a
// file.
#include <csignal>
#include <set>

#include "exchange_world.h"

namespace exchange {
namespace {

constexpr int kLines = 4;

class HubDay : public World {
 protected:
  std::vector<std::string> branches;
  std::map<std::string, std::string> up, down;  // by branch: to the hub, to the branch

  // `hubFlags`: modemsim flags of each hub modem (",never-answer", ...).
  // `branchesDial`: the branches call the hub too (otherwise they only
  // answer); `line`: modemsim's options beyond the world's.
  void SetUpDay(int branchCount, size_t upBytes, size_t downBytes, bool branchesDial,
                std::vector<std::string> hubFlags = {}, const std::vector<std::string>& line = {}) {
    hubFlags.resize(kLines);
    std::vector<std::pair<std::string, std::string>> modems;
    for (int l = 0; l < kLines; ++l) modems.push_back({HubModem(l), "2000" + hubFlags[l]});
    for (int b = 1; b <= branchCount; ++b) {
      branches.push_back("B" + std::to_string(b));
      modems.push_back({branches.back(), std::to_string(3000 + b)});
    }
    ASSERT_NO_FATAL_FAILURE(StartLine(modems, line));
    numbers_["H"] = "2000";
    std::string ports;
    for (int l = 0; l < kLines; ++l)
      ports += "COM" + std::to_string(l + 1) + "=" + ModemPath(HubModem(l)).string() + "\n";
    WriteWholeFile(Dir("H") / "xdg" / "brenko-terminal" / "ports", ports);
    std::vector<Peer> hubPeers;
    for (const std::string& b : branches) hubPeers.push_back({"Филиал " + b, b, "login" + b, "secret-" + b});
    ASSERT_NO_FATAL_FAILURE(Configure("H", hubPeers, {{"retryPause", "1"}}));
    for (int l = 1; l < kLines; ++l) ASSERT_NO_FATAL_FAILURE(Tool("H", {"line", "add", "COM" + std::to_string(l + 1)}));
    unsigned seed = 2700;
    for (const std::string& b : branches) {
      ASSERT_NO_FATAL_FAILURE(
          Configure(b, {{"Центр", "H", "login" + b, "secret-" + b, branchesDial ? "00:00-23:59" : ""}}, {{"retryPause", "1"}}));
      up[b] = RandomBytes(upBytes, ++seed);
      down[b] = RandomBytes(downBytes, ++seed);
      WriteWholeFile(Outbox(b, "H") / ("up-" + b + ".bin"), up[b]);
      if (downBytes > 0) WriteWholeFile(Outbox("H", b) / ("down-" + b + ".bin"), down[b]);
    }
  }
  static std::string HubModem(int line) { return line == 0 ? "H" : "H" + std::to_string(line + 1); }

  void StartAll() {
    for (const std::string& b : branches) ASSERT_NO_FATAL_FAILURE(Start(b));
    ASSERT_NO_FATAL_FAILURE(Start("H"));
  }

  // Every file in its inbox with its bytes, each outbox empty, and nothing
  // else in any inbox: no copy under another name, nothing misplaced.
  void ExpectDayDone(std::chrono::milliseconds limit) {
    const bool downs = !down.begin()->second.empty();
    for (const std::string& b : branches) {
      EXPECT_TRUE(WaitForFile(Inbox("H", b) / ("up-" + b + ".bin"), up[b], limit)) << b;
      EXPECT_TRUE(WaitForGone(Outbox(b, "H") / ("up-" + b + ".bin"), 60s)) << b;
      if (!downs) continue;
      EXPECT_TRUE(WaitForFile(Inbox(b, "H") / ("down-" + b + ".bin"), down[b], limit)) << b;
      EXPECT_TRUE(WaitForGone(Outbox("H", b) / ("down-" + b + ".bin"), 60s)) << b;
    }
    Stop("H");
    for (const std::string& b : branches) {
      EXPECT_EQ(FilesOf(Inbox("H", b)), std::set<std::string>{"up-" + b + ".bin"}) << b;
      EXPECT_EQ(FilesOf(Inbox(b, "H")), downs ? std::set<std::string>{"down-" + b + ".bin"} : std::set<std::string>{})
          << b;
    }
  }
  static std::set<std::string> FilesOf(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  }

  // The connected calls' end lines of the transcript with hub modem `place`
  // (1-based in the group) on one end.
  size_t CallsOnHubModem(int place) {
    const std::string name = "2000/" + std::to_string(place);
    size_t calls = 0;
    std::istringstream in(LineLog());
    for (std::string line; std::getline(in, line);)
      if (line.find(" ended (") != std::string::npos && line.find("; " + name + " -> ") != std::string::npos) ++calls;
    return calls;
  }
  // The bytes the hub's modems sent to `branch` in each connected call.
  std::vector<long long> HubBytesTo(const std::string& branch) {
    std::vector<long long> bytes;
    const std::string to = " -> " + numbers_[branch] + ": ";
    std::istringstream in(LineLog());
    for (std::string line; std::getline(in, line);) {
      if (line.find(" ended (") == std::string::npos) continue;
      for (size_t at = line.find("; 2000/"); at != std::string::npos; at = line.find("; 2000/", at + 1)) {
        const size_t arrow = line.find(to, at);
        if (arrow != std::string::npos && arrow < line.find(';', at + 1))
          bytes.push_back(std::stoll(line.substr(arrow + to.size())));
      }
    }
    return bytes;
  }
};

// Twelve branches that answer: the hub's four lines share them out, each
// call carries both ways, and each file arrives once.
TEST_F(HubDay, FourLinesAndTwelveBranchesDeliverEveryFileOnceBothWays) {
  ASSERT_NO_FATAL_FAILURE(SetUpDay(12, 6000, 5000, false));
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ExpectDayDone(150s);
  for (int place = 1; place <= kLines; ++place) EXPECT_GE(CallsOnHubModem(place), 1u) << "line " << place;
}

// Branches that dial the hub as its lines dial them, all from the first
// tick: each side finds the other engaged, or a hub line rings for the
// branch just as it was to dial, or the branch's modem rings while it
// dials; a dial that hears the other side ringing gives way and answers,
// the others try again, and nothing is sent or taken twice.
TEST_F(HubDay, BranchesCallingInWhileTheHubDialsThemGetEverythingOnce) {
  ASSERT_NO_FATAL_FAILURE(SetUpDay(3, 3000, 3000, true));
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ExpectDayDone(420s);
  // The calls crossed: dials failed and were tried again, or gave way.
  int crossed = 0;
  for (const std::string& s : {"H", "B1", "B2", "B3"})
    crossed += Count(Log(s), "Повторная попытка") + Count(Log(s), "Входящий вызов");
  EXPECT_GE(crossed, 1) << "no dial failed or gave way";
}

// The second modem of the group rings but never picks up: a branch that
// finds the first line engaged rings the dead one and gets no answer; at
// its next try the other lines take it. Only the branches dial, so every
// call is one of theirs.
TEST_F(HubDay, ALineThatNeverAnswersLeavesTheDayToTheOthers) {
  ASSERT_NO_FATAL_FAILURE(SetUpDay(3, 4000, 0, true, {"", ",never-answer"}, {"--no-answer-after", "6"}));
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ExpectDayDone(150s);
  EXPECT_GE(Count(LineLog(), "modem 2000/2: result RING\n"), 1) << "no branch rang the dead line";
  EXPECT_EQ(Count(LineLog(), "-> 2000/2 at "), 0) << "the dead line answered";
  EXPECT_GE(Count(LineLog(), "-> 2000/1 at "), 1);
}

// The hub is killed while its lines carry big files to the branches, then
// started again: the files arrive once, each resumed from its partial.
TEST_F(HubDay, AHubKilledMidCallsResumesEveryPartialOnceRestarted) {
  constexpr size_t kBig = 160000;
  ASSERT_NO_FATAL_FAILURE(SetUpDay(4, 2000, kBig, false));
  ASSERT_NO_FATAL_FAILURE(StartAll());
  ASSERT_TRUE(WaitUntil([&] {
    int partial = 0;
    for (const std::string& b : branches) partial += PartialBytes(Inbox(b, "H")) > 20000;
    return partial >= 2;
  }, 120s));
  EXPECT_NE(Program("H").Stop(SIGKILL), -1);
  std::map<std::string, uintmax_t> held;
  for (const std::string& b : branches) held[b] = PartialBytes(Inbox(b, "H"));
  ASSERT_NO_FATAL_FAILURE(Start("H"));
  ExpectDayDone(150s);
  // The call that finished a file held in part carried its rest, not the whole.
  for (const std::string& b : branches) {
    if (held[b] < 20000 || held[b] >= kBig) continue;
    const std::vector<long long> sent = HubBytesTo(b);
    ASSERT_FALSE(sent.empty()) << b;
    EXPECT_LT(sent.back(), (long long)(kBig - held[b]) + 15000) << b << " held " << held[b];
  }
}

}  // namespace
}  // namespace exchange
