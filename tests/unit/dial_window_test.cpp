// The dialing window over a whole day: which minutes it is open.
#include <gtest/gtest.h>

#include "sched/dial_window.h"

using namespace brenko;

namespace {

StationRecord Window(int sh, int sm, int eh, int em) {
  StationRecord s{};
  s.windowStartHour = sh;
  s.windowStartMinute = sm;
  s.windowEndHour = eh;
  s.windowEndMinute = em;
  return s;
}

struct OpenMinutes {
  int count = 0, first = -1, last = -1;  // minutes of the day
};

OpenMinutes Scan(const StationRecord& s) {
  OpenMinutes open;
  for (int t = 0; t < 24 * 60; ++t) {
    if (!InDialWindow(s, t / 60, t % 60)) continue;
    if (open.first < 0) open.first = t;
    open.last = t;
    ++open.count;
  }
  return open;
}

constexpr int At(int h, int m) { return h * 60 + m; }

TEST(DialWindow, OpenStrictlyBetweenItsEndsAndNeverAcrossMidnight) {
  struct Case {
    const char* what;
    StationRecord window;
    int count, first, last;  // count 0: first and last unused
  } cases[] = {
      {"09:00-18:00", Window(9, 0, 18, 0), At(18, 0) - At(9, 0) - 1, At(9, 1), At(17, 59)},
      {"12:10-12:20", Window(12, 10, 12, 20), 9, At(12, 11), At(12, 19)},
      {"00:00-23:59", Window(0, 0, 23, 59), 24 * 60 - 2, At(0, 1), At(23, 58)},
      {"09:30-10:15", Window(9, 30, 10, 15), 44, At(9, 31), At(10, 14)},
      {"22:00-06:00", Window(22, 0, 6, 0), 0, 0, 0},
      {"all zero", Window(0, 0, 0, 0), 0, 0, 0},
      {"12:20-12:10", Window(12, 20, 12, 10), 0, 0, 0},
      {"12:10-12:11", Window(12, 10, 12, 11), 0, 0, 0},
  };
  for (const Case& c : cases) {
    OpenMinutes open = Scan(c.window);
    EXPECT_EQ(open.count, c.count) << c.what;
    if (c.count == 0) continue;
    EXPECT_EQ(open.first, c.first) << c.what;
    EXPECT_EQ(open.last, c.last) << c.what;
    EXPECT_EQ(open.last - open.first + 1, open.count) << c.what << ": not one run";
  }
}

TEST(DialWindow, NamedMinutesOfTheWorkingDayWindow) {
  StationRecord s = Window(9, 0, 18, 0);
  struct Case {
    int h, m;
    bool open;
  } cases[] = {{8, 59, false}, {9, 0, false}, {9, 1, true},  {12, 0, true},
               {17, 59, true}, {18, 0, false}, {18, 30, false}};
  for (const Case& c : cases) EXPECT_EQ(InDialWindow(s, c.h, c.m), c.open) << c.h << ":" << c.m;
}

}  // namespace
