// The status page on its own: it needs nothing beside it, and its chart's
// days are calendar days however months and years end.
#include "sched/status_page.h"

#include <gtest/gtest.h>

#include <string>

#include "sched/call_days.h"
#include "sched/time_count.h"

using namespace brenko;

namespace {

TEST(StatusPage, HoldsEverythingItShows) {
  StationStatus s;
  s.number = 1;
  s.name = "<script>alert(1)</script>";
  CallRecord call;
  call.start = call.end = {2027, 1, 2, 9, 0, 0, 180};
  call.station = s.name;
  const std::string page = StatusPageHtml({s}, {call}, {2027, 1, 2, 12, 0, 0, 180});
  for (const char* fetching : {"<script", "<link", "<img", "src=", "href=", "url(", "@import", "@font-face", "http"})
    EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
  EXPECT_NE(page.find("<svg"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST(CallDays, CountsCalendarDays) {
  struct Case {
    LocalTime date;
    int64_t day;
  } cases[] = {
      {{1970, 1, 1}, 0},       {{2000, 2, 29}, 11016}, {{2000, 3, 1}, 11017},
      {{2026, 12, 31}, 20818}, {{2027, 1, 1}, 20819},  {{2028, 2, 29}, 21243},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayNumber(c.date), c.day) << c.date.year << "-" << c.date.month << "-" << c.date.day;
    const LocalTime back = DayDate(c.day);
    EXPECT_EQ(back.year * 10000 + back.month * 100 + back.day, c.date.year * 10000 + c.date.month * 100 + c.date.day);
  }
}

}  // namespace
