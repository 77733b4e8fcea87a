// The status page on its own: it needs nothing beside it, and its chart's
// days are calendar days however months and years end.
#include "sched/status_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "sched/call_days.h"
#include "sched/call_history.h"
#include "sched/time_count.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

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

// The page is put together from many pieces; each station's row, queue row
// and chart is there once, the rows in the page's order, and every piece
// reached the file in UTF-8 (a piece left in CP1251 would not read back).
TEST(StatusPage, ListsEveryStationOnceInUtf8) {
  StationStatuses stations;
  for (int i = 1; i <= 40; ++i) {
    StationStatus s;
    s.number = i;
    s.name = "Филиал " + std::to_string(i);
    s.consecutiveFailures = i % 3 == 0 ? 1 : 0;
    stations.push_back(s);
  }
  const std::string page = StatusPageHtml(stations, {}, {2027, 1, 2, 12, 0, 0, 180});
  std::string back;
  ASSERT_TRUE(Utf8ToCp1251(page, back));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  std::vector<int> failingFirst;
  for (int i = 3; i <= 40; i += 3) failingFirst.push_back(i);
  for (int i = 1; i <= 40; ++i)
    if (i % 3 != 0) failingFirst.push_back(i);
  size_t previousRow = 0;
  for (int number : failingFirst) {
    const std::string tag = "data-station=\"" + Cp1251ToUtf8("Филиал " + std::to_string(number)) + "\"";
    size_t count = 0;
    for (size_t at = page.find(tag); at != std::string::npos; at = page.find(tag, at + 1)) ++count;
    EXPECT_EQ(count, 3u) << number;  // its row, its queues, its chart
    const size_t row = page.find(tag);  // the stations' table comes first
    ASSERT_NE(row, std::string::npos) << number;
    EXPECT_GT(row, previousRow) << number;
    previousRow = row;
  }
}

// The file is written in pieces as the page is made: whatever the page's
// size (none, one piece, many), the file holds the page byte for byte.
TEST(StatusPage, TheWrittenFileIsThePageWhateverItsSize) {
  const LocalTime now{2027, 1, 2, 12, 0, 0, 180};
  for (int count : {0, 1, 300}) {
    SCOPED_TRACE(count);
    TempDir dir("status-page");
    StationStatuses stations;
    for (int i = 1; i <= count; ++i) {
      StationStatus s;
      s.number = i;
      s.name = "Филиал " + std::to_string(i);
      s.overdue = i % 5 == 0;
      stations.push_back(s);
      CallRecord call;
      call.start = call.end = {2027, 1, 1 + i % 2, 9, 0, 0, 180};
      call.station = i % 7 ? s.name : "неизвестная";
      call.result = "done";
      call.bytesSent = 1000 * i;
      ASSERT_TRUE(AppendCallRecord(dir.path.c_str(), call));
    }
    WriteWholeFile(dir / kStatusPageFileName, "the page before");
    ASSERT_TRUE(WriteStatusPage(dir.path.c_str(), stations, now));
    const std::string written = ReadWholeFile(dir / kStatusPageFileName);
    EXPECT_TRUE(written == StatusPageHtml(stations, ReadCallRecords(dir.path.c_str()), now))
        << written.size() << " bytes written";
    EXPECT_EQ(written.substr(written.size() - 8), "</html>\n");
  }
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
