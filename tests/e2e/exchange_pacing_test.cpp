// Calls that fail over modemsim: a station whose number is always busy does
// not keep the station after it waiting, a refused password stops the calls
// to its station for the window (a restart too), and a station's other
// number is dialled when its first is busy.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include "exchange_world.h"

namespace exchange {
namespace {

class Pacing : public World {
 protected:
  void TearDown() override {
    if (engaged_ >= 0) close(engaged_);
    World::TearDown();
  }
  // Modem D rings `number`, whose program never runs: every other call to
  // it meets BUSY for as long as the test lasts.
  void KeepEngaged(const std::string& number) {
    engaged_ = open(ModemPath("D").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(engaged_, 0);
    const std::string dial = "ATDT" + number + "\r";
    ASSERT_EQ(write(engaged_, dial.data(), dial.size()), ssize_t(dial.size()));
    ASSERT_TRUE(WaitUntil([&] { return LineLog().find("404 dials " + number) != std::string::npos; }, 30s));
  }
  bool Journalled(const std::string& station, const std::string& text, std::chrono::milliseconds limit = 120s) {
    return Program(station).WaitForError(Cp1251ToUtf8(text), limit);
  }
  std::string ToolOutput(const std::string& station, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {BRENKO_CONFIG_PATH, "--dir", Dir(station).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess tool(argv, Root().string(), {{"XDG_CONFIG_HOME", (Dir(station) / "xdg").string()},
                                              {"LANG", "C.UTF-8"}});
    EXPECT_EQ(tool.Wait(30s), 0) << tool.Errors();
    return tool.Output();
  }

  int engaged_ = -1;
};

// B first in A's table and always busy, C after it: C's file goes within
// the retry pause that follows B's failure, not after B has been tried again.
TEST_F(Pacing, AStationAlwaysBusyDoesNotHoldTheNextOneBack) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}, {"C", "303"}, {"D", "404"}},
                                    {"--no-answer-after", "900"}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}, {"Филиал В", "C"}}, {{"retryPause", "20"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("C", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(KeepEngaged("202"));
  WriteWholeFile(Outbox("A", "B") / "to-b.txt", "for B\n");
  const std::string file = RandomBytes(3000, 27);
  WriteWholeFile(Outbox("A", "C") / "to-c.bin", file);
  ASSERT_NO_FATAL_FAILURE(Start("C"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("C", "A") / "to-c.bin", file, 60s));
  // 20 s, spread by up to half at random.
  EXPECT_TRUE(Journalled("A", "the call to station Филиал Б failed (1 failure in a row); the next call to it waits"))
      << Program("A").Errors();
  EXPECT_TRUE(Journalled("A", " s, the stations after it go on")) << Program("A").Errors();
  const std::string a = Log("A");
  auto failed = LinesOf(a, "Ошибка соединения");
  auto dials = LinesOf(a, "Набор номера...");
  ASSERT_GE(failed.size(), 1u);
  ASSERT_GE(dials.size(), 2u);
  EXPECT_LT(StampSeconds(dials[1]) - StampSeconds(failed[0]), 20) << "C called within B's pause";
  EXPECT_EQ(Count(LineLog(), "101 dials 303"), 1);
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "to-b.txt"));
}

// A's password for B is wrong: one call to B, then none for the rest of the
// window, though the pause after a failure would have ended long since and
// A is restarted meanwhile; C, after B, gets both its files. The status
// and the call history say why.
TEST_F(Pacing, AWrongPasswordStopsTheCallsForTheWindowAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}, {"C", "303"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B", "branch", "wrong"}, {"Филиал В", "C"}},
                                    {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(Configure("C", {{"Филиал А", "A", "branch", "secret", ""}}));
  WriteWholeFile(Outbox("A", "B") / "kept.txt", "stays\n");
  WriteWholeFile(Outbox("A", "C") / "one.txt", "first for C\n");
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("C"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(Journalled("A", "no more calls to station Филиал Б until its next window")) << Program("A").Errors();
  const auto refused = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForFile(Inbox("C", "A") / "one.txt", "first for C\n", 60s));
  EXPECT_THAT(ReadWholeFile(Dir("A") / "calls.jsonl"),
              ::testing::HasSubstr(Cp1251ToUtf8("did not accept our password; no more calls to it until its next"
                                                " window")));

  Stop("A");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  WriteWholeFile(Outbox("A", "C") / "two.txt", "second for C\n");
  ASSERT_TRUE(WaitForFile(Inbox("C", "A") / "two.txt", "second for C\n", 60s));
  // A failure's pause here would be 10 s (15 s at most with its spread),
  // and a redial shows within a few seconds more: wait past it.
  ASSERT_TRUE(WaitUntil([&] { return std::chrono::steady_clock::now() - refused > 22s; }, 40s));
  EXPECT_EQ(Count(LineLog(), "101 dials 202"), 1) << LineLog();
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "kept.txt"));
  const std::string status = ToolOutput("A", {"status"});
  EXPECT_THAT(status, ::testing::HasSubstr(Cp1251ToUtf8("Филиал Б  STOPPED"))) << status;
  EXPECT_THAT(status, ::testing::HasSubstr(Cp1251ToUtf8("next window (refused: station Филиал Б did not accept our"
                                                        " password)")))
      << status;
}

// B's number in the record is busy; the other one given in stations.opt
// reaches B's modem, and the file goes in that same call.
TEST_F(Pacing, TheOtherNumberIsDialledWhenTheFirstIsBusy) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "505"}, {"X", "202"}, {"D", "404"}},
                                    {"--no-answer-after", "900"}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "600"}}));
  ASSERT_NO_FATAL_FAILURE(Tool("A", {"station", "edit", "1", "phone=202", "otherPhones=505"}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(KeepEngaged("202"));
  WriteWholeFile(Outbox("A", "B") / "to-b.txt", "by the other number\n");
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "to-b.txt", "by the other number\n", 60s));
  EXPECT_TRUE(Journalled("A", "no connection with station Филиал Б at 202: busy (BUSY); calling it at 505"))
      << Program("A").Errors();
  const std::string line = LineLog();
  EXPECT_LT(line.find("101 dials 202"), line.find("101 dials 505"));
  EXPECT_EQ(LinesOf(Log("A"), "Набор номера...").size(), 1u) << "one call";
}

}  // namespace
}  // namespace exchange
