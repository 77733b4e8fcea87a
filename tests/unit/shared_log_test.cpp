// Several lines keep one term.log: a line's link writes into the first
// link's file, each of its lines marked, and follows that file's opening
// and closing.
#include <gtest/gtest.h>

#include "link/modem_link.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

class FixedClock : public Clock {
 public:
  void SleepMs(uint32_t) override {}
  uint64_t TickMs() override { return 0; }
  LocalTime Now() override { return {2027, 1, 2, 9, 5, 7}; }
};

TEST(SharedLog, ALinesLinesGoMarkedIntoTheFirstLinksFile) {
  TempDir dir;
  FixedClock clock;
  ModemLink first(clock), second(clock);
  first.SetProgramDirectory(dir.path.c_str());
  second.SetProgramDirectory(dir.path.c_str());
  second.ShareLog(&first, "Линия 2: ");
  second.LogLine("before the log is open");
  ASSERT_TRUE(first.OpenLog());
  first.ShareLog(nullptr, "Линия 1: ");
  first.LogLine("Набор номера...");
  second.LogLine("Прием данных...");
  EXPECT_EQ(ReadWholeFile(dir / "term.log"), "09:05:07 - Линия 1: Набор номера...\n"
                                             "09:05:07 - Линия 2: Прием данных...\n");
  ASSERT_TRUE(first.ReopenLog(false));
  second.LogLine("after it is closed");
  EXPECT_EQ(ReadWholeFile(dir / "term.log").find("closed"), std::string::npos);
}

}  // namespace
