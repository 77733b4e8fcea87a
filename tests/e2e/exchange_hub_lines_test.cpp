// A head office with three lines (lines.opt: three modems of its own, each
// with its number) and four branches that only answer: the hub's lines dial
// the branches at once, each call carries the files of both ways, and every
// file arrives once.
#include <set>

#include "exchange_world.h"

namespace exchange {
namespace {

class HubLines : public World {
 protected:
  const std::vector<std::string> branches = {"B1", "B2", "B3", "B4"};

  // The dial lines of hub line `number` in its term.log.
  size_t DialsOnLine(int number) {
    return size_t(Count(Log("H"), "Линия " + std::to_string(number) + ": Набор номера...\n"));
  }
  // The files of `dir` (the partial area is a directory, passed over).
  static std::set<std::string> FilesOf(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(HubLines, ThreeLinesDialTheBranchesAtOnceAndEveryFileArrivesOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"H", "101"}, {"H2", "102"}, {"H3", "103"}, {"B1", "201"}, {"B2", "202"},
                                     {"B3", "203"}, {"B4", "204"}}));
  WriteWholeFile(Dir("H") / "xdg" / "brenko-terminal" / "ports",
                 "COM1=" + ModemPath("H").string() + "\nCOM2=" + ModemPath("H2").string() +
                     "\nCOM3=" + ModemPath("H3").string() + "\n");
  std::vector<Peer> hubPeers;
  for (const std::string& b : branches) hubPeers.push_back({"Филиал " + b, b, "login" + b, "secret-" + b});
  ASSERT_NO_FATAL_FAILURE(Configure("H", hubPeers));
  ASSERT_NO_FATAL_FAILURE(Tool("H", {"line", "add", "COM2"}));
  ASSERT_NO_FATAL_FAILURE(Tool("H", {"line", "add", "COM3", "use=dial"}));
  std::map<std::string, std::string> up, down;  // by branch: to the hub, to the branch
  unsigned seed = 270;
  for (const std::string& b : branches) {
    ASSERT_NO_FATAL_FAILURE(Configure(b, {{"Центр", "H", "login" + b, "secret-" + b, ""}}));
    up[b] = RandomBytes(20000, ++seed);
    down[b] = RandomBytes(15000, ++seed);
    WriteWholeFile(Outbox(b, "H") / ("up-" + b + ".bin"), up[b]);
    WriteWholeFile(Outbox("H", b) / ("down-" + b + ".bin"), down[b]);
  }
  for (const std::string& b : branches) ASSERT_NO_FATAL_FAILURE(Start(b));
  ASSERT_NO_FATAL_FAILURE(Start("H"));

  for (const std::string& b : branches) {
    EXPECT_TRUE(WaitForFile(Inbox("H", b) / ("up-" + b + ".bin"), up[b], 120s)) << b;
    EXPECT_TRUE(WaitForFile(Inbox(b, "H") / ("down-" + b + ".bin"), down[b], 120s)) << b;
    EXPECT_TRUE(WaitForGone(Outbox("H", b) / ("down-" + b + ".bin"), 60s)) << b;
    EXPECT_TRUE(WaitForGone(Outbox(b, "H") / ("up-" + b + ".bin"), 60s)) << b;
  }
  ASSERT_TRUE(WaitUntil([&] { return DialsOnLine(1) + DialsOnLine(2) + DialsOnLine(3) >= branches.size(); }, 60s));
  Stop("H");
  for (const std::string& b : branches) {
    EXPECT_EQ(FilesOf(Inbox("H", b)), std::set<std::string>{"up-" + b + ".bin"}) << "once, and nothing else";
    EXPECT_EQ(FilesOf(Inbox(b, "H")), std::set<std::string>{"down-" + b + ".bin"}) << b;
  }
  // One call to each branch, spread over the lines: the first tick gives
  // each line a station of its own.
  EXPECT_EQ(DialsOnLine(1) + DialsOnLine(2) + DialsOnLine(3), branches.size());
  for (int line : {1, 2, 3}) EXPECT_GE(DialsOnLine(line), 1u) << "line " << line;
  const std::string journal = Program("H").Errors() + Program("H").Output();
  EXPECT_NE(journal.find("on line 3"), std::string::npos) << journal;
}

}  // namespace
}  // namespace exchange
