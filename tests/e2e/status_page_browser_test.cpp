// The status page as a browser shows it: Debian's chromium, headless, opens
// the written page from disk with a profile of its own and no network, and
// prints the page it built (the DOM) and a screenshot. What the DOM holds is
// what an operator reads: the overdue station on top, names as they are
// spelt, and each station's numbers those of the call history.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sched/call_history.h"
#include "sched/status_page.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

using namespace brenko;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Stores a fixed call history in a temporary directory, has WriteStatusPage write the page there
// for a fixed set of stations, loads it in a real browser and checks the DOM that comes back. The
// helpers cut values out of the DOM by plain string search, so they depend on the exact spelling
// of tags and attributes. Russian literals are CP1251 bytes at run time and go through
// Cp1251ToUtf8 before they are compared with the DOM.
constexpr char kChromium[] = "/usr/bin/chromium";
// Passed to WriteStatusPage as the current time, so the chart covers the same days whenever the
// test runs.
const LocalTime kNow = {2027, 1, 2, 12, 0, 0, 180};

StationStatus Station(int number, const char* name) {
  StationStatus s;
  s.number = number;
  s.name = name;
  s.nextWindow = "2027-01-03 08:00-18:00";
  return s;
}

// The order here (store, south, north, fresh) is deliberately not the one expected on the page, so
// a page that merely kept its input order would fail. The fresh station has no attempt and no call
// in History(), which covers a chart of zeros.
StationStatuses Stations() {
  StationStatus store = Station(1, "Склад"), south = Station(2, "<b>Юг</b> & \"Co\""), north = Station(3, "Север"),
                fresh = Station(4, "Новая");
  store.attempted = store.succeeded = true;
  store.lastAttempt = store.lastSuccess = {2027, 1, 2, 8, 0, 0, 180};
  store.lastResult = north.lastResult = "done";
  store.inbox = {2, 2048, 3700};
  south.attempted = south.succeeded = true;
  south.lastAttempt = {2027, 1, 2, 9, 0, 0, 180};
  south.lastSuccess = {2026, 12, 30, 9, 0, 0, 180};
  south.lastResult = "no connection";
  south.lastCause = "NO ANSWER";
  south.consecutiveFailures = 3;
  south.outbox = {4, 1234567, 2 * 86400};
  north.attempted = north.succeeded = north.overdue = true;
  north.lastAttempt = north.lastSuccess = {2026, 12, 20, 10, 0, 0, 180};
  north.outbox = {1, 10, 13 * 86400};
  fresh.answerOnly = true;
  return {store, south, north, fresh};
}

CallRecord Call(const char* station, LocalTime start, const char* result, int64_t sent, int64_t received) {
  CallRecord r;
  r.start = r.end = start;
  r.station = station;
  r.result = result;
  r.bytesSent = sent;
  r.bytesReceived = received;
  return r;
}

// The first call lies 29 days and 13 hours before kNow, inside a window of 30 times 24 hours, so
// only counting by calendar day leaves it out. The last one has no station name and must be
// charted under the unknown callers.
std::vector<CallRecord> History() {
  return {
      Call("Склад", {2026, 12, 3, 23, 0, 0, 180}, "done", 999999, 0),  // 31 days ago: off the chart
      Call("Склад", {2026, 12, 4, 0, 30, 0, 180}, "done", 7, 0),       // the chart's first day
      Call("Север", {2026, 12, 20, 10, 0, 0, 180}, "done", 10, 20),
      Call("<b>Юг</b> & \"Co\"", {2026, 12, 30, 9, 0, 0, 180}, "done", 1234567, 0),
      Call("<b>Юг</b> & \"Co\"", {2026, 12, 31, 9, 0, 0, 180}, "no connection", 0, 0),
      Call("Склад", {2027, 1, 1, 8, 0, 0, 180}, "done", 500, 0),
      Call("<b>Юг</b> & \"Co\"", {2027, 1, 1, 9, 0, 0, 180}, "no connection", 0, 0),
      Call("Склад", {2027, 1, 2, 8, 0, 0, 180}, "done", 1000, 2000),
      Call("<b>Юг</b> & \"Co\"", {2027, 1, 2, 9, 0, 0, 180}, "no connection", 0, 0),
      Call("", {2027, 1, 2, 10, 0, 0, 180}, "refused", 0, 0),
  };
}

// Runs chromium on the page with the arguments given; its standard output.
std::string RunChromium(const TempDir& dir, const std::vector<std::string>& what) {
  std::vector<std::string> argv = {kChromium,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + dir.Sub("profile")};
  argv.insert(argv.end(), what.begin(), what.end());
  // The / binds tighter than the +, so the path is joined first; it must be absolute to make a
  // valid file URL.
  argv.push_back("file://" + dir / kStatusPageFileName);
  ChildProcess chromium(argv, dir.path, {{"HOME", dir.path}});
  // ASSERT_EQ would not compile in a function that returns a value. After a failure the output is
  // still returned, and the caller's own checks decide whether to go on.
  EXPECT_EQ(chromium.Wait(120s), 0) << chromium.Errors();
  return chromium.Output();
}

// The text of the first element after `from` that starts with `open`, up to its end tag.
std::string TextAfter(const std::string& dom, size_t from, const std::string& open) {
  // The search runs on to the end of the DOM, so `from` must lie at the start of the row or chart
  // that holds the element.
  const size_t at = dom.find(open, from);
  if (at == std::string::npos) return "(no " + open + ")";
  const size_t start = at + open.size(), end = dom.find('<', start);
  // Entities stay as the DOM spells them. With no further '<', the count exceeds what is left and
  // substr returns the rest.
  return dom.substr(start, end - start);
}

std::vector<std::string> StationNamesInOrder(const std::string& dom) {
  std::vector<std::string> names;
  const std::string open = "<td class=\"name\">";
  for (size_t at = dom.find(open); at != std::string::npos; at = dom.find(open, at + 1))
    names.push_back(TextAfter(dom, at, open));
  return names;
}

// Kept as the page's text, not as numbers, so that the digit grouping is compared too.
struct Totals {
  std::string calls, done, sent, received;
  bool operator==(const Totals&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a readable mismatch.
void PrintTo(const Totals& t, std::ostream* os) {
  *os << t.calls << " calls, " << t.done << " done, " << t.sent << " sent, " << t.received << " received";
}

// The numbers under a station's chart heading (the heading as the DOM spells it).
Totals ChartTotals(const std::string& dom, const std::string& heading) {
  const size_t at = dom.find("<h3>" + heading + "</h3>");
  // Equals none of the expected totals, so a missing chart fails the comparison and shows up in
  // its message.
  if (at == std::string::npos) return {"(no chart)", "", "", ""};
  return {TextAfter(dom, at, "<b class=\"calls\">"), TextAfter(dom, at, "<b class=\"done\">"),
          TextAfter(dom, at, "<b class=\"sent\">"), TextAfter(dom, at, "<b class=\"received\">")};
}

// "1 234 567" with the page's narrow no-break space.
std::string Grouped(const std::string& digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits left are a multiple of three: "1234567" gets one at i =
    // 1 (six left) and at i = 4 (three left). The i > 0 test keeps "123" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\xE2\x80\xAF";
    out += digits[i];
  }
  return out;
}

TEST(StatusPageInBrowser, ShowsTheOverdueStationFirstAndTheHistorysNumbers) {
  ASSERT_TRUE(fs::exists(kChromium)) << kChromium << " is missing: scripts/setup installs the chromium package";
  TempDir dir("status-page");
  // The history must be on disk before the page is written, as WriteStatusPage receives only the
  // directory, not the records.
  for (const CallRecord& call : History()) ASSERT_TRUE(AppendCallRecord(dir.path.c_str(), call));
  ASSERT_TRUE(WriteStatusPage(dir.path.c_str(), Stations(), kNow));

  const std::string dom = RunChromium(dir, {"--dump-dom"});
  ASSERT_NE(dom.find("</html>"), std::string::npos) << dom;
  // A serialised DOM escapes <, > and & in text but leaves quotes as they are.
  const std::string south = Cp1251ToUtf8("&lt;b&gt;Юг&lt;/b&gt; &amp; \"Co\"");
  // Four names, twice over: the page lists the stations in two tables, both in the same order.
  EXPECT_EQ(StationNamesInOrder(dom),
            (std::vector<std::string>{Cp1251ToUtf8("Север"), south, Cp1251ToUtf8("Склад"), Cp1251ToUtf8("Новая"),
                                      Cp1251ToUtf8("Север"), south, Cp1251ToUtf8("Склад"), Cp1251ToUtf8("Новая")}));
  EXPECT_EQ(dom.find(Cp1251ToUtf8("<b>Юг")), std::string::npos) << "a station's name became markup";
  const size_t southRow = dom.find("<td class=\"name\">" + south);
  EXPECT_EQ(TextAfter(dom, southRow, "<td class=\"result\">"), Cp1251ToUtf8("нет соединения"));
  EXPECT_EQ(TextAfter(dom, southRow, "<td class=\"cause\">"), "NO ANSWER");

  // 7 + 500 + 1000 = 1507 bytes sent; the 999999 of 3 December must not be in the sum.
  EXPECT_EQ(ChartTotals(dom, Cp1251ToUtf8("Склад")), (Totals{"3", "3", Grouped("1507"), Grouped("2000")}));
  EXPECT_EQ(ChartTotals(dom, south), (Totals{"4", "1", Grouped("1234567"), "0"}));
  EXPECT_EQ(ChartTotals(dom, Cp1251ToUtf8("Север")), (Totals{"1", "1", "10", "20"}));
  EXPECT_EQ(ChartTotals(dom, Cp1251ToUtf8("Новая")), (Totals{"0", "0", "0", "0"}));
  EXPECT_EQ(ChartTotals(dom, Cp1251ToUtf8("неопознанные абоненты")), (Totals{"1", "0", "0", "0"}));
  // The chart's days run from 29 days ago to today.
  const size_t store = dom.find(Cp1251ToUtf8("<h3>Склад</h3>"));
  // The opening string stops inside the tag, so the text returned is the remainder of its
  // attributes: the first day and its one call, at 00:30.
  EXPECT_EQ(TextAfter(dom, store, "<g class=\"day\" data-day=\""), "2026-12-04\" data-calls=\"1\">");
  EXPECT_EQ(dom.find("data-day=\"2026-12-03\""), std::string::npos);
  size_t columns = 0;
  for (size_t at = dom.find("<g class=\"day\""); at != std::string::npos; at = dom.find("<g class=\"day\"", at + 1))
    ++columns;
  EXPECT_EQ(columns, 5u * 30) << "30 days for each of the four stations and the unknown callers";

  // Beside the test binary, so that the screenshot outlives the temporary directory.
  const fs::path artifacts = fs::read_symlink("/proc/self/exe").parent_path() / "artifacts";
  fs::create_directories(artifacts);
  const fs::path shot = artifacts / "status_page.png";
  // A picture left by an earlier run would otherwise satisfy the check below.
  fs::remove(shot);
  RunChromium(dir, {"--hide-scrollbars", "--window-size=1100,1400", "--screenshot=" + shot.string()});
  EXPECT_EQ(ReadWholeFile(shot).substr(0, 8), "\x89PNG\r\n\x1A\n");
  std::printf("status page screenshot: %s\n", shot.c_str());
}

}  // namespace
