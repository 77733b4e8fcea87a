// A station in the pause after its call still answers: the other station's
// call is served, and its file is stored.
#include "exchange_world.h"

namespace exchange {
namespace {

class PauseCall : public World {};

TEST_F(PauseCall, CallDuringThePauseIsServed) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "200"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A"}}));
  WriteWholeFile(Outbox("A", "B") / "to-b.txt", "from A\n");
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForLog("A", "Больше нет"));
  const std::string reply = RandomBytes(20000, 5);
  WriteWholeFile(Outbox("B", "A") / "to-a.bin", reply);  // B calls A now

  ASSERT_TRUE(WaitForFile(Inbox("A", "B") / "to-a.bin", reply));
  std::string a = Log("A");
  auto served = LinesOf(a, "Прием данных...");
  ASSERT_EQ(served.size(), 1u);
  EXPECT_LT(StampSeconds(served[0]) - StampSeconds(LinesOf(a, "Больше нет")[0]), 200)
      << "served within A's pause";
  EXPECT_EQ(LinesOf(a, "Набор номера...").size(), 1u);
  EXPECT_TRUE(WaitUntil([&] { return Shown("A", "Прием файлов закончен"); }, 60s));
  EXPECT_TRUE(Shown("A", "Филиал Б"));
}

}  // namespace
}  // namespace exchange
