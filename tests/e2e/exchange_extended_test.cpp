// Two stations of ours on a line like a real V.34 call (33,600 bit/s, 150 ms
// round trip) agree on the extended transfer in each call: a file goes from
// A to B in one call, then one from B to A in B's call.
#include "exchange_world.h"

namespace exchange {
namespace {

class Extended : public World {};

TEST_F(Extended, OneFileEachWayOverTwoCallsAt33600WithA150MsRoundTrip) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}, {"--rate", "3360", "--latency", "75"}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A"}}));
  const std::string toB = RandomBytes(80000, 21), toA = RandomBytes(60000, 22);
  WriteWholeFile(Outbox("A", "B") / "to-b.bin", toB);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));

  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "to-b.bin", toB, 400s));
  EXPECT_TRUE(WaitForGone(Outbox("A", "B") / "to-b.bin"));
  // B has nothing to send until A's call has ended: the second call is B's.
  ASSERT_TRUE(WaitForLog("A", "Больше нет"));
  WriteWholeFile(Outbox("B", "A") / "to-a.bin", toA);
  ASSERT_TRUE(WaitForFile(Inbox("A", "B") / "to-a.bin", toA, 400s));
  EXPECT_TRUE(WaitForGone(Outbox("B", "A") / "to-a.bin"));

  for (const char* station : {"A", "B"}) {
    // Once as the caller, once as the answerer.
    EXPECT_TRUE(WaitForLog(station, "Протокол: расширенный", 2)) << station;
    const std::string log = Log(station);
    EXPECT_TRUE(LinesOf(log, "Протокол: базовый").empty()) << station;
    EXPECT_EQ(LinesOf(log, "Файл успешно принят").size(), 1u) << station;
  }
}

}  // namespace
}  // namespace exchange
