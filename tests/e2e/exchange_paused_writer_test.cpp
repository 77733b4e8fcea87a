// A program that writes its export into an outbox in two parts, keeping the
// file open while it computes between them: neither station sends the file,
// as caller or as answerer, until the writer has closed it, and then the
// far inbox gets it once, whole.
#include "exchange_world.h"

namespace exchange {
namespace {

class PausedWriter : public World {
 protected:
  // H only answers; B dials H whenever it has a file.
  void SetUp() override {
    World::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartLine({{"H", "101"}, {"B", "202"}}));
    ASSERT_NO_FATAL_FAILURE(Configure("H", {{"Филиал", "B", "branch", "secret", ""}}));
    ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Центр", "H", "branch", "secret", "00:00-24:00"}}));
  }
  void StartBoth() {
    ASSERT_NO_FATAL_FAILURE(Start("H"));
    ASSERT_NO_FATAL_FAILURE(Start("B"));
  }
  static std::string PassedOver(const fs::path& file) {
    std::string cp;
    EXPECT_TRUE(Utf8ToCp1251(file.string(), cp));
    return "Файл отложен, он открыт другой программой: " + cp;
  }
  // What `inbox` holds, by name.
  static std::map<std::string, std::string> Files(const fs::path& inbox) {
    std::map<std::string, std::string> found;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(inbox, ignored))
      if (e.is_regular_file()) found[e.path().filename().string()] = ReadWholeFile(e.path());
    return found;
  }
  // Dated back as if the writer had paused that long: the quiet time is
  // no reason to take a file its writer still keeps open.
  static void QuietFor(const fs::path& file, std::chrono::seconds pause) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - pause);
  }

  const std::string first_ = RandomBytes(33000, 71), rest_ = RandomBytes(34500, 72);
};

// The station's look at the outbox comes after the pause, as a file dated
// back tells it (no test waits the pause out); a file beside the open one
// shows that the look was made.
TEST_F(PausedWriter, TheCallerSendsAFileItsWriterPausedInOnlyOnceItIsClosed) {
  const fs::path file = Outbox("B", "H") / "report.csv";
  const std::string ledger = RandomBytes(3000, 74);
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  std::ofstream writer(file, std::ios::binary);
  writer << first_ << std::flush;
  QuietFor(file, 5s);
  WriteWholeFile(Outbox("B", "H") / "ledger.dbf", ledger);
  QuietFor(Outbox("B", "H") / "ledger.dbf", 5s);

  ASSERT_TRUE(WaitForFile(Inbox("H", "B") / "ledger.dbf", ledger));
  ASSERT_TRUE(WaitForLog("B", "Больше нет"));
  EXPECT_EQ(ReadWholeFile(file), first_) << "the open file went, or went away";

  writer << rest_;
  writer.close();
  ASSERT_TRUE(WaitForFile(Inbox("H", "B") / "report.csv", first_ + rest_));
  EXPECT_TRUE(WaitForGone(file));
  const std::map<std::string, std::string> expected = {{"ledger.dbf", ledger},
                                                       {"report.csv", first_ + rest_}};
  EXPECT_EQ(Files(Inbox("H", "B")), expected) << "a part went on its own";
  EXPECT_EQ(LinesOf(Log("B"), PassedOver(file)).size(), 1u);
}

TEST_F(PausedWriter, TheAnswererPassesOverAFileStillOpenHoweverLongItWasQuiet) {
  const fs::path file = Outbox("H", "B") / "report.csv";
  const std::string prices = RandomBytes(3000, 73);
  // Started first: a station started later would inherit the writer's
  // descriptor and keep the file open for writing itself.
  ASSERT_NO_FATAL_FAILURE(StartBoth());
  std::ofstream writer(file, std::ios::binary);
  writer << first_ << std::flush;
  QuietFor(file, 60s);
  WriteWholeFile(Outbox("H", "B") / "prices.csv", prices);
  QuietFor(Outbox("H", "B") / "prices.csv", 60s);
  // The branch calls for a file of its own; the head office answers with
  // what it has for the branch.
  WriteWholeFile(Outbox("B", "H") / "orders.txt", "orders");

  ASSERT_TRUE(WaitForFile(Inbox("B", "H") / "prices.csv", prices)) << "the files behind it still go";
  ASSERT_TRUE(WaitForLog("H", PassedOver(file)));
  ASSERT_TRUE(WaitForFile(Inbox("H", "B") / "orders.txt", "orders"));
  ASSERT_TRUE(WaitForLog("B", "Больше нет"));
  EXPECT_EQ(ReadWholeFile(file), first_);

  writer << rest_;
  writer.close();
  QuietFor(file, 4s);  // done, and quiet since
  WriteWholeFile(Outbox("B", "H") / "orders2.txt", "more orders");  // the branch's next call
  ASSERT_TRUE(WaitForFile(Inbox("B", "H") / "report.csv", first_ + rest_));
  EXPECT_TRUE(WaitForGone(file));
  const std::map<std::string, std::string> expected = {{"prices.csv", prices},
                                                       {"report.csv", first_ + rest_}};
  EXPECT_EQ(Files(Inbox("B", "H")), expected);
}

}  // namespace
}  // namespace exchange
