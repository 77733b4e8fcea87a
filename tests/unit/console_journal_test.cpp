// The headless program's journal lines: levels, progress figures, and how
// often a long transfer's progress is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/posix/console_front_end.h"

using namespace brenko;

namespace {

TransferProgress At(int64_t done, uint64_t ms, int64_t size = 1'000'000, int64_t resumedAt = 0) {
  TransferProgress p;
  p.name = "отчет.zip";
  p.size = size;
  p.done = done;
  p.resumedAt = resumedAt;
  p.elapsedMs = ms;
  p.receiving = true;
  return p;
}

TEST(ConsoleJournal, ProgressLineGivesPercentBytesRateAndTimeLeft) {
  struct Case {
    TransferProgress p;
    std::string line;
  } cases[] = {
      {At(0, 0), "receiving отчет.zip: 0% (0 of 1000000 bytes)"},
      {At(3200, 999), "receiving отчет.zip: 0% (3200 of 1000000 bytes)"},  // no rate yet
      {At(450'000, 150'000), "receiving отчет.zip: 45% (450000 of 1000000 bytes), 3000 B/s, about 3 min left"},
      {At(940'000, 313'333), "receiving отчет.zip: 94% (940000 of 1000000 bytes), 3000 B/s, about 20 s left"},
      // A resumed file's rate counts only what this call moved.
      {At(600'000, 10'000, 1'000'000, 500'000),
       "receiving отчет.zip: 60% (600000 of 1000000 bytes), 10000 B/s, about 40 s left"},
      {At(1'000'000, 20'000), "receiving отчет.zip: 100% (1000000 of 1000000 bytes), 50000 B/s"},
      {At(0, 5000, 0), "receiving отчет.zip: 100% (0 of 0 bytes)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.p), c.line);
}

TEST(ConsoleJournal, ProgressIsToldAtTheStartEveryFiveSecondsAndAtTheEnd) {
  ConsoleFrontEnd console(/*toJournal=*/true);
  testing::internal::CaptureStderr();
  for (uint64_t ms : {0, 1000, 4999, 5000, 6000, 9999, 10'000}) console.TransferProgressed(At(int64_t(ms) * 10, ms));
  console.TransferProgressed(At(1'000'000, 11'000));
  console.Journal(JournalLevel::Warning, "dial attempt 1: BUSY");
  std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = err.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(err.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 5u) << err;
  EXPECT_EQ(lines[0].substr(0, 3), "<6>");
  EXPECT_NE(lines[0].find(": 0% (0 of"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("(50000 of"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("(100000 of"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("100% (1000000 of"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "<4>dial attempt 1: BUSY");
}

// The journal reads a level from "<N>"; a terminal or a file shows it as
// noise. A message box's line is English, whatever its caption.
TEST(ConsoleJournal, LevelPrefixesOnlyToTheJournalAndBoxesInEnglish) {
  for (bool toJournal : {true, false}) {
    ConsoleFrontEnd console(toJournal);
    testing::internal::CaptureStderr();
    console.DialAttemptFailed("RINGING", 2);
    console.UnownedErrorBox("Ошибка работы с файлом настроек\nconfig.bin: Permission denied", "Error");
    const std::string prefixW = toJournal ? "<4>" : "", prefixE = toJournal ? "<3>" : "";
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              prefixW + "dial attempt 2: no answer (it rang, nobody picked up)\n" + prefixE +
                  "config.bin cannot be read or written: config.bin: Permission denied\n");
  }
}

}  // namespace
