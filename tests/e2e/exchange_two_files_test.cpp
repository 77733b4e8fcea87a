// One call delivers every file of the outbox, then says so and hangs up.
#include "exchange_world.h"

namespace exchange {
namespace {

class TwoFiles : public World {};

TEST_F(TwoFiles, OneCallSendsBothDeletesThemAndEndsWithTheEndOfFilesFrame) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  const std::string one = RandomBytes(30000, 1), two = "short text\n";
  WriteWholeFile(Outbox("A", "B") / "one.bin", one);
  WriteWholeFile(Outbox("A", "B") / "two.txt", two);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "one.bin", one));
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "two.txt", two));
  ASSERT_TRUE(WaitForLog("A", "Больше нет"));
  EXPECT_FALSE(fs::exists(Outbox("A", "B") / "one.bin"));
  EXPECT_FALSE(fs::exists(Outbox("A", "B") / "two.txt"));

  std::string a = Log("A");
  EXPECT_EQ(LinesOf(a, "Набор номера...").size(), 1u) << "one call";
  EXPECT_EQ(LinesOf(a, "Файл передан успешно").size(), 2u);
  // B hangs up by itself on the end-of-files frame; then the call ends.
  EXPECT_TRUE(WaitUntil([&] { return LineLog().find("modem 202: state online -> escape guard") != std::string::npos; }, 60s));
  EXPECT_TRUE(WaitUntil([&] { return LineLog().find("call 1 ended") != std::string::npos; }, 60s));
  EXPECT_TRUE(WaitUntil([&] { return Shown("B", "Прием файлов закончен"); }, 60s));
  EXPECT_TRUE(Shown("B", "Филиал А"));
}

}  // namespace
}  // namespace exchange
