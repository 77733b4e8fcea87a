// The words shown for a file on the line: percent, time left, and a name
// cut to fit the tray's tip but never the figures.
#include <gtest/gtest.h>

#include <string>

#include "app/progress_text.h"

using namespace brenko;

namespace {

TransferProgress Progress(int64_t size, int64_t done, int64_t resumedAt, uint64_t elapsedMs,
                          std::string name = "отчет.zip") {
  TransferProgress p;
  p.name = std::move(name);
  p.size = size;
  p.done = done;
  p.resumedAt = resumedAt;
  p.elapsedMs = elapsedMs;
  return p;
}

TEST(ProgressText, PercentIsRoundedDownSoThatOnlyAWholeFileIsAHundred) {
  struct Case {
    int64_t size, done;
    int percent;
  } cases[] = {
      {1000, 0, 0}, {1000, 9, 0}, {1000, 455, 45}, {1000, 999, 99}, {1000, 1000, 100},
      {0, 0, 100},  // an empty file is whole at once
      {int64_t(6) << 30, int64_t(3) << 30, 50},  // past 32 bits
  };
  for (const Case& c : cases)
    EXPECT_EQ(PercentDone(Progress(c.size, c.done, 0, 0)), c.percent) << c.size << " " << c.done;
}

TEST(ProgressText, TimeLeftComesFromTheRateSinceTheCallBeganOnTheFile) {
  struct Case {
    const char* what;
    int64_t size, done, resumedAt;
    uint64_t elapsedMs;
    bool estimate;
    uint64_t seconds;
  } cases[] = {
      {"too early", 100000, 4000, 0, 4999, false, 0},
      {"1000 bytes/s, 90000 left", 100000, 10000, 0, 10000, true, 90},
      // A resumed file: only what this call moved counts for the rate.
      {"resumed at half", 100000, 60000, 50000, 10000, true, 40},
      {"nothing moved yet", 100000, 50000, 50000, 20000, false, 0},
      {"whole", 100000, 100000, 0, 20000, false, 0},
      {"rounded up", 10000, 3000, 0, 7000, true, 17},  // 16.33 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t seconds = 12345;
    EXPECT_EQ(SecondsLeft(Progress(c.size, c.done, c.resumedAt, c.elapsedMs), seconds), c.estimate);
    if (c.estimate) {
      EXPECT_EQ(seconds, c.seconds);
    }
  }
}

TEST(ProgressText, TimeLeftInSecondsMinutesAndHours) {
  struct Case {
    uint64_t seconds;
    const char* text;
  } cases[] = {
      {0, "0 сек"},     {59, "59 сек"},       {60, "1 мин"},         {61, "2 мин"},
      {360, "6 мин"},   {3599, "1 ч"},     {3600, "1 ч"},         {3601, "1 ч 1 мин"},
      {7500, "2 ч 5 мин"},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

TEST(ProgressText, TheNameIsCutToFitNeverTheFigures) {
  const std::string tip = "Brenko Terminal - ";
  const TransferProgress early = Progress(1000, 455, 0, 1000);
  const TransferProgress later = Progress(100000, 45000, 0, 270000);  // 330 s left
  EXPECT_EQ(ProgressText(early, tip, 63), "Brenko Terminal - отчет.zip 45%");
  EXPECT_EQ(ProgressText(later, tip, 63), "Brenko Terminal - отчет.zip 45% (6 мин)");
  EXPECT_EQ(ProgressText(later, "", 255), "отчет.zip 45% (6 мин)");

  TransferProgress longName = later;
  longName.name = std::string(80, 'n') + ".zip";
  std::string cut = ProgressText(longName, tip, 63);
  EXPECT_EQ(cut.size(), 63u);
  EXPECT_EQ(cut, tip + std::string(63 - 18 - 3 - 12, 'n') + "... 45% (6 мин)");
  // A name that just fits is not cut.
  longName.name = std::string(63 - 18 - 12, 'n');
  EXPECT_EQ(ProgressText(longName, tip, 63), tip + longName.name + " 45% (6 мин)");
  // Room for the figures only: they stay whole.
  EXPECT_EQ(ProgressText(later, tip, 12), " 45% (6 мин)");
}

}  // namespace
