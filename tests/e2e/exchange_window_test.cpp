// A file dropped into the outbox while the dialing window is closed waits
// for the window and goes when it opens.
#include "exchange_world.h"

namespace exchange {
namespace {

class Window : public World {};

int SecondOfMinute() {
  std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return now.tm_sec;
}

TEST_F(Window, FileWaitsForTheWindowToOpen) {
  // Late in a minute, wait for the next one, so the closed start minute
  // lasts long enough to be seen.
  ASSERT_TRUE(WaitUntil([] { return SecondOfMinute() < 40; }, 30s));
  // The window starts this minute: the start minute itself is outside it.
  std::string window = WindowFromNow(0, 30);
  if (window.empty()) GTEST_SKIP() << "too close to midnight";
  const int opens = (std::stoi(window.substr(0, 2)) * 60 + std::stoi(window.substr(3, 2)) + 1) * 60;

  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B", "branch", "secret", window}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  const std::string file = "waits for the window\n";
  WriteWholeFile(Outbox("A", "B") / "later.txt", file);

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "later.txt", file));
  auto dials = LinesOf(Log("A"), "Набор номера...");
  ASSERT_EQ(dials.size(), 1u);
  EXPECT_GE(StampSeconds(dials[0]), opens) << "dialed before the window opened, window " << window;
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "later.txt"));
}

}  // namespace
}  // namespace exchange
