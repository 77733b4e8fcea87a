// An outbox file that changes while it is being sent: whatever was sent, the
// outbox keeps the file until its latest version has been delivered whole.
#include "exchange_world.h"

namespace exchange {
namespace {

class ChangedWhileSent : public World {
 protected:
  void SetUp() override {
    World::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
    ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
    ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  }
  void StartBoth() {
    ASSERT_NO_FATAL_FAILURE(Start("B"));
    ASSERT_NO_FATAL_FAILURE(Start("A"));
  }
  // Blocks of the first version are reaching the receiver.
  bool WaitUntilSending() {
    return WaitUntil([&] { return PartialBytes(Inbox("B", "A")) > 0; }, 240s);
  }
  // Some file of B's inbox from A (under its own or a numbered name) holds `bytes`.
  bool WaitForDelivered(const std::string& bytes) {
    return WaitUntil([&] {
      std::error_code ignored;
      for (const auto& e : fs::directory_iterator(Inbox("B", "A"), ignored))
        if (e.is_regular_file() && e.file_size() == bytes.size() && ReadWholeFile(e.path()) == bytes)
          return true;
      return false;
    }, 240s);
  }
  std::string KeptLine(const fs::path& file) {
    return "Файл изменен во время передачи, не удален: " + Utf8Path(file);
  }
  static std::string Utf8Path(const fs::path& p) {
    std::string cp;
    EXPECT_TRUE(Utf8ToCp1251(p.string(), cp));
    return cp;
  }
};

TEST_F(ChangedWhileSent, AnExportStillBeingWrittenIsDeliveredWholeAtALaterCall) {
  const fs::path file = Outbox("A", "B") / "export.csv";
  const std::string first = RandomBytes(33000, 21), rest = RandomBytes(34500, 22);
  WriteWholeFile(file, first);
  ASSERT_NO_FATAL_FAILURE(StartBoth());

  // The writer goes on while the first part is on its way.
  ASSERT_TRUE(WaitUntilSending());
  std::ofstream(file, std::ios::binary | std::ios::app) << rest;

  ASSERT_TRUE(WaitForLog("A", KeptLine(file)));
  EXPECT_EQ(ReadWholeFile(file), first + rest) << "the outbox file is kept as the writer left it";
  // What the first call delivered is the first part, no more and no less.
  EXPECT_TRUE(WaitForFile(Inbox("B", "A") / "export.csv", first));

  ASSERT_TRUE(WaitForDelivered(first + rest));
  EXPECT_TRUE(WaitForGone(file));
  EXPECT_GE(LinesOf(Log("A"), "Набор номера...").size(), 2u);
}

TEST_F(ChangedWhileSent, ANewVersionMovedInDuringTheSendIsNotLost) {
  const fs::path file = Outbox("A", "B") / "report.bin";
  const std::string oldVersion = RandomBytes(40000, 31), newVersion = RandomBytes(20000, 32);
  WriteWholeFile(file, oldVersion);
  ASSERT_NO_FATAL_FAILURE(StartBoth());

  ASSERT_TRUE(WaitUntilSending());
  // Written beside the outbox and moved in, as `mv` does it.
  const fs::path staged = Dir("A") / "report.bin.new";
  WriteWholeFile(staged, newVersion);
  fs::rename(staged, file);

  ASSERT_TRUE(WaitForLog("A", KeptLine(file)));
  EXPECT_EQ(ReadWholeFile(file), newVersion);
  ASSERT_TRUE(WaitForDelivered(newVersion));
  EXPECT_TRUE(WaitForGone(file));
  // The old version went in the first call.
  EXPECT_TRUE(WaitForFile(Inbox("B", "A") / "report.bin", oldVersion));
}

}  // namespace
}  // namespace exchange
