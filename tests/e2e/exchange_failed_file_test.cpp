// A file that fails ends the call: the files before it are delivered and
// deleted, it stays, and no end-of-files frame is sent.
#include "exchange_world.h"

namespace exchange {
namespace {

class FailedFile : public World {};

TEST_F(FailedFile, SecondFileRefusedStaysAndNoEndOfFilesFrame) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "600"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", "00:00-00:00"}}));
  const std::string first = RandomBytes(150000, 2);
  WriteAll(Outbox("A", "B") / "first.bin", first);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  // Once the first file is on its way, a second one joins it: a device name,
  // which the receiver refuses.
  ASSERT_TRUE(WaitForLog("B", "first.bin"));
  WriteAll(Outbox("A", "B") / "CON", "never stored\n");

  ASSERT_TRUE(WaitForLog("A", "Файл передан неудачно"));
  EXPECT_TRUE(WaitForFile(Inbox("B", "A") / "first.bin", first, 10s));
  EXPECT_FALSE(fs::exists(Outbox("A", "B") / "first.bin"));
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "CON"));
  EXPECT_FALSE(fs::exists(Inbox("B", "A") / "CON"));
  EXPECT_TRUE(WaitUntil([&] { return Shown("A", "Файл передан неудачно"); }, 10s));

  std::string a = Log("A");
  EXPECT_EQ(LinesOf(a, "Файл передан успешно").size(), 1u);
  EXPECT_TRUE(LinesOf(a, "Больше нет").empty());
  EXPECT_EQ(LinesOf(Log("B"), "Недопустимое имя файла").size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return LineLog().find("call 1 ended") != std::string::npos; }, 60s));
}

}  // namespace
}  // namespace exchange
