// Two stations with files for each other, each keeping its files for its
// own calls (sendOnAnswer=0): each calls the other in turn and the files
// flow both ways.
#include "exchange_world.h"

namespace exchange {
namespace {

class BothWays : public World {};

TEST_F(BothWays, EachCallsTheOtherAndFilesFlowBothWays) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  // Different pauses, so that two calls that meet on the line (both busy)
  // do not meet again.
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}, {{"retryPause", "3"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A"}}, {{"retryPause", "25"}}));
  for (const char* station : {"A", "B"})
    ASSERT_NO_FATAL_FAILURE(Tool(station, {"station", "edit", "1", "sendOnAnswer=0"}));
  const std::string toB = RandomBytes(40000, 7), toA = RandomBytes(25000, 8);
  WriteWholeFile(Outbox("A", "B") / "to-b.bin", toB);
  WriteWholeFile(Outbox("B", "A") / "to-a.bin", toA);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "to-b.bin", toB, 400s));
  ASSERT_TRUE(WaitForFile(Inbox("A", "B") / "to-a.bin", toA, 400s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "to-b.bin"));
  EXPECT_TRUE(WaitForGone(Outbox("B", "A") / "to-a.bin"));
  for (const char* station : {"A", "B"}) {
    EXPECT_TRUE(WaitForLog(station, "Больше нет")) << station;
    std::string log = Log(station);
    EXPECT_EQ(LinesOf(log, "Больше нет").size(), 1u) << station;
    EXPECT_GE(LinesOf(log, "Прием данных...").size(), 1u) << station;
  }
}

}  // namespace
}  // namespace exchange
