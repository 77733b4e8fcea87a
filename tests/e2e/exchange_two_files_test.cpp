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
  // A hangs up once its end-of-files frame is answered; B answers whatever
  // still comes until then (its last answer may be lost on a noisy line),
  // and ends its receiving at the carrier's loss.
  EXPECT_TRUE(WaitUntil([&] { return LineLog().find("call 1 ended (hung up by 101)") != std::string::npos; }, 60s));
  EXPECT_TRUE(WaitUntil([&] { return Shown("B", "Прием файлов закончен"); }, 60s));
  EXPECT_TRUE(Shown("B", "Филиал А"));
}

}  // namespace
}  // namespace exchange
