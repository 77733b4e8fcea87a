// A busy line: the call fails without a hang-up, the retry pause holds the
// next try back, and a later call gets through.
#include <fcntl.h>
#include <unistd.h>

#include "exchange_world.h"

namespace exchange {
namespace {

class BusyLine : public World {};

TEST_F(BusyLine, FailedDialWaitsTheRetryPauseAndALaterCallSucceeds) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}, {"D", "303"}},
                                    {"--no-answer-after", "900"}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "15"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string file = "figures 1 2 3\n";
  WriteWholeFile(Outbox("A", "B") / "figures.txt", file);

  // Another caller rings B, whose program is not running yet: B's line is
  // engaged for as long as that caller keeps ringing. (The descriptor is not
  // inherited by the programs started below, so closing it hangs up.)
  int other = open(ModemPath("D").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(write(other, "ATDT202\r", 8), 8);
  ASSERT_TRUE(WaitUntil([&] { return LineLog().find("303 dials 202") != std::string::npos; }, 30s));

  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitForLog("A", "Ошибка соединения"));
  EXPECT_TRUE(WaitUntil([&] { return Shown("A", "Ошибка соединения"); }, 10s));
  close(other);  // the other caller gives up
  ASSERT_NO_FATAL_FAILURE(Start("B"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "figures.txt", file));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "figures.txt"));

  std::string a = Log("A");
  auto failed = LinesOf(a, "Ошибка соединения");
  auto dials = LinesOf(a, "Набор номера...");
  ASSERT_GE(dials.size(), 2u);
  EXPECT_GE(StampSeconds(dials[1]) - StampSeconds(failed[0]), 15 - 1) << "the retry pause";

  // No hang-up after the busy signal: A's modem gets the answer set-up of
  // the new answer thread and nothing else before it dials again.
  std::vector<std::string> commands = CommandsOf("101");
  auto busy = std::find(commands.begin(), commands.end(), "result BUSY");
  ASSERT_NE(busy, commands.end());
  std::vector<std::string> after;
  for (auto it = busy + 1; it != commands.end() && it->rfind("command \"ATDT", 0) != 0; ++it)
    if (it->rfind("command ", 0) == 0) after.push_back(*it);
  EXPECT_EQ(after, (std::vector<std::string>{"command \"ATZ\"", "command \"AT&F\"",
                                             "command \"ATS0=1\"", "command \"ATZ\"",
                                             "command \"AT&F\""}));
}

}  // namespace
}  // namespace exchange
