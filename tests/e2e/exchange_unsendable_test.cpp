// Files that can never be delivered cost no call: one no station takes by
// its name is passed over by the scan, one the far station refused is not
// offered again, and the files beside them are delivered as usual.
#include "exchange_world.h"

namespace exchange {
namespace {

class Unsendable : public World {};

TEST_F(Unsendable, PassedOverAndRefusedFilesCauseNoFurtherCall) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  // A name that fits A's outbox path but makes B's inbox path too long: B
  // refuses its header.
  const size_t inboxPath = Inbox("B", "A").string().size();
  ASSERT_LT(inboxPath, 240u);
  const std::string refused(256 - inboxPath, 'r');
  ASSERT_LE(Outbox("A", "B").string().size() + 1 + refused.size(), 259u);
  WriteWholeFile(Outbox("A", "B") / "CON", "device name");
  WriteWholeFile(Outbox("A", "B") / refused, "refused by the far station");
  const std::string good = RandomBytes(3000, 1);
  WriteWholeFile(Outbox("A", "B") / "good.bin", good);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "good.bin", good));
  ASSERT_TRUE(WaitForLog("A", "Больше нет")) << "the call ends normally";
  ASSERT_TRUE(WaitForLog("B", "Слишком длинный путь к файлу"));

  // The next file goes in a call of its own; neither file left behind is
  // offered again, in it or before it.
  const std::string next = RandomBytes(500, 2);
  WriteWholeFile(Outbox("A", "B") / "next.bin", next);
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "next.bin", next));
  ASSERT_TRUE(WaitForLog("A", "Больше нет", 2));
  std::string a = Log("A");
  EXPECT_EQ(LinesOf(a, "Набор номера...").size(), 2u);
  EXPECT_EQ(LinesOf(a, "Файл отклонен принимающей станцией").size(), 1u);
  EXPECT_EQ(LinesOf(a, "Файл пропущен, недопустимое имя: " + (Outbox("A", "B") / "CON").string()).size(), 1u);
  EXPECT_EQ(LinesOf(a, "Файл передан неудачно").size(), 0u);
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / "CON"));
  EXPECT_TRUE(fs::exists(Outbox("A", "B") / refused));
  EXPECT_FALSE(fs::exists(Inbox("B", "A") / "CON"));
}

}  // namespace
}  // namespace exchange
