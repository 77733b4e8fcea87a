// The far station dies in the middle of a file: the carrier drops and the
// sender's modem is back in command mode. The sender gives up on the file
// at once and its modem takes commands again, so the very next call gets
// through and delivers the rest.
#include <csignal>

#include "exchange_world.h"

namespace exchange {
namespace {

class CarrierLost : public World {};

TEST_F(CarrierLost, TheNextCallAfterTheFarStationDiedGetsThrough) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  // The pause leaves time to bring B back before A calls again.
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "30"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string big = RandomBytes(60000, 41);
  WriteWholeFile(Outbox("A", "B") / "big.bin", big);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitUntil([&] { return PartialBytes(Inbox("B", "A")) > 0; }, 240s));
  EXPECT_NE(Program("B").Stop(SIGKILL), -1);
  ASSERT_TRUE(WaitForLog("A", "Нет несущей, передача прервана"));
  ASSERT_TRUE(WaitForLog("A", "Файл передан неудачно"));
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "big.bin"));
  ASSERT_NO_FATAL_FAILURE(Start("B"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "big.bin", big, 400s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "big.bin"));
  // No call failed on a modem that was still echoing stale input.
  const std::string a = Log("A");
  EXPECT_EQ(LinesOf(a, "Набор номера...").size(), 2u);
  EXPECT_TRUE(LinesOf(a, "Ошибка соединения").empty());
}

}  // namespace
}  // namespace exchange
