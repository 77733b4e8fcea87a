// A head office that only answers and a branch that calls it, each with
// files for the other: the branch's call carries both sets at once, and a
// call broken in the middle leaves both directions to the next call.
#include "exchange_world.h"

namespace exchange {
namespace {

class OneCallBothWays : public World {
 protected:
  // H never dials B (no window); B dials H whenever it has a file.
  void SetUpStations(const std::vector<std::string>& line) {
    ASSERT_NO_FATAL_FAILURE(StartLine({{"H", "101"}, {"B", "202"}}, line));
    ASSERT_NO_FATAL_FAILURE(Configure("H", {{"Филиал", "B", "branch", "secret", ""}}));
    ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Центр", "H", "branch", "secret", "00:00-24:00"}}));
  }
  // Waits for every file in its inbox and the outboxes emptied.
  void ExpectDelivered(const std::map<std::string, std::string>& toH, const std::map<std::string, std::string>& toB) {
    for (const auto& [name, bytes] : toH) {
      EXPECT_TRUE(WaitForFile(Inbox("H", "B") / name, bytes, 400s)) << name;
      EXPECT_TRUE(WaitForGone(Outbox("B", "H") / name)) << name;
    }
    for (const auto& [name, bytes] : toB) {
      EXPECT_TRUE(WaitForFile(Inbox("B", "H") / name, bytes, 400s)) << name;
      EXPECT_TRUE(WaitForGone(Outbox("H", "B") / name)) << name;
    }
  }
  // The branch dialed `calls` times, the head office never.
  void ExpectDials(size_t calls) {
    EXPECT_EQ(LinesOf(Log("B"), "Набор номера...").size(), calls);
    EXPECT_TRUE(LinesOf(Log("H"), "Набор номера...").empty());
  }
};

TEST_F(OneCallBothWays, TheBranchsCallCarriesTheFilesOfBothOutboxes) {
  ASSERT_NO_FATAL_FAILURE(SetUpStations({}));
  const std::map<std::string, std::string> toH = {{"report.csv", RandomBytes(30000, 61)},
                                                  {"ledger.dbf", RandomBytes(5000, 62)}};
  const std::map<std::string, std::string> toB = {{"prices.csv", RandomBytes(40000, 63)},
                                                  {"orders.txt", RandomBytes(700, 64)}};
  for (const auto& [name, bytes] : toH) WriteWholeFile(Outbox("B", "H") / name, bytes);
  for (const auto& [name, bytes] : toB) WriteWholeFile(Outbox("H", "B") / name, bytes);
  ASSERT_NO_FATAL_FAILURE(Start("H"));
  ASSERT_NO_FATAL_FAILURE(Start("B"));

  ExpectDelivered(toH, toB);
  ASSERT_TRUE(WaitForLog("H", "Больше нет"));
  ASSERT_TRUE(WaitForLog("B", "Больше нет"));
  ExpectDials(1);
  const std::string h = Log("H"), b = Log("B");
  for (const std::string* log : {&h, &b}) {
    EXPECT_EQ(LinesOf(*log, "Файл успешно принят").size(), 2u);
    EXPECT_EQ(LinesOf(*log, "Файл передан успешно").size(), 2u);
  }
}

TEST_F(OneCallBothWays, ACallBrokenInTheMiddleLeavesBothDirectionsToTheNext) {
  // The first call's carrier drops after 60,000 bytes on the line.
  ASSERT_NO_FATAL_FAILURE(SetUpStations({"--cut-after", "60000", "--fault-calls", "1"}));
  const std::string toH = RandomBytes(70000, 65), toB = RandomBytes(70000, 66);
  WriteWholeFile(Outbox("B", "H") / "up.bin", toH);
  WriteWholeFile(Outbox("H", "B") / "down.bin", toB);
  ASSERT_NO_FATAL_FAILURE(Start("H"));
  ASSERT_NO_FATAL_FAILURE(Start("B"));

  ExpectDelivered({{"up.bin", toH}}, {{"down.bin", toB}});
  // Both files broke off in the first call and went on in the second.
  ExpectDials(2);
  const std::string h = Log("H"), b = Log("B");
  for (const std::string* log : {&h, &b}) {
    EXPECT_EQ(LinesOf(*log, "Файл передан неудачно").size(), 1u);
    EXPECT_EQ(LinesOf(*log, "Файл успешно принят").size(), 1u);
  }
}

}  // namespace
}  // namespace exchange
