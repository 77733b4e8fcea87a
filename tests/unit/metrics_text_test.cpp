// The metrics file as node_exporter's textfile collector reads it: every
// family with its HELP and TYPE, label values escaped, one sample a line.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <vector>

#include "platform/text.h"
#include "sched/metrics_text.h"

using namespace brenko;

namespace {

// One station with every figure set and one left at its defaults, so the text shows both what is
// written for a value and what for its absence.
ProgramState Sample() {
  ProgramState state;
  StationState a;
  // The name holds a quote and a backslash, two characters that must be escaped inside a label
  // value.
  a.status.name = "Филиал \"Б\"\\";
  a.status.succeeded = true;
  // The last field is the offset from UTC in minutes: 14:26:21 at 180 is 11:26:21 UTC, which gives
  // the 1798889181 expected below.
  a.status.lastSuccess = {2027, 1, 2, 14, 26, 21, 180};
  a.status.consecutiveFailures = 2;
  a.status.outbox = {3, 4096, 7200};
  a.status.inbox = {1, 10, 30};
  a.status.overdue = true;
  a.callsByResult = {{"done", 5}, {"no connection", 2}};
  StationState b;  // never called
  b.status.name = "B";
  state.stations = {a, b};
  // Milliseconds by line number. 61999 is expected as 61 seconds: the rest is cut off, not
  // rounded.
  state.lineBusyMs = {{1, 61999}};
  return state;
}

// getline yields no empty line after a final newline, so the count is that of the real lines. It
// also hides a missing final newline, which is why the test below checks the last character
// itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The order is fixed too: family by family, the stations as they stand in the state, outbox before
// inbox. Station B has no timestamp sample, since a 0 there would read as a success in 1970, and
// no call counts, as it has no results to label. Its failures, overdue flag and queues are written
// as 0.
TEST(MetricsText, IsTheTextExpositionFormatLineByLine) {
  const std::string text = MetricsText(Sample());
  // Stops here on an empty text, as back() on an empty string is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const std::string a = "station=\"Филиал \\\"Б\\\"\\\\\"";  // CP1251 source, the file's UTF-8 compared below
  const std::vector<std::string> expected = {
      "# HELP brenko_station_last_success_timestamp_seconds When the last call with the station that was done began, "
      "in seconds since the epoch.",
      "# TYPE brenko_station_last_success_timestamp_seconds gauge",
      "brenko_station_last_success_timestamp_seconds{" + a + "} 1798889181",
      "# HELP brenko_station_consecutive_failures Calls with the station that failed since the last one done.",
      "# TYPE brenko_station_consecutive_failures gauge",
      "brenko_station_consecutive_failures{" + a + "} 2",
      "brenko_station_consecutive_failures{station=\"B\"} 0",
      "# HELP brenko_station_overdue 1 when the station has not exchanged for the windows its admin allows.",
      "# TYPE brenko_station_overdue gauge",
      "brenko_station_overdue{" + a + "} 1",
      "brenko_station_overdue{station=\"B\"} 0",
      "# HELP brenko_station_queue_files Files waiting: in the outbox to go to the station, in the inbox to be taken.",
      "# TYPE brenko_station_queue_files gauge",
      "brenko_station_queue_files{" + a + ",queue=\"outbox\"} 3",
      "brenko_station_queue_files{" + a + ",queue=\"inbox\"} 1",
      "brenko_station_queue_files{station=\"B\",queue=\"outbox\"} 0",
      "brenko_station_queue_files{station=\"B\",queue=\"inbox\"} 0",
      "# HELP brenko_station_queue_bytes Bytes of the files waiting.",
      "# TYPE brenko_station_queue_bytes gauge",
      "brenko_station_queue_bytes{" + a + ",queue=\"outbox\"} 4096",
      "brenko_station_queue_bytes{" + a + ",queue=\"inbox\"} 10",
      "brenko_station_queue_bytes{station=\"B\",queue=\"outbox\"} 0",
      "brenko_station_queue_bytes{station=\"B\",queue=\"inbox\"} 0",
      "# HELP brenko_station_queue_oldest_age_seconds How long the oldest file waiting has been there.",
      "# TYPE brenko_station_queue_oldest_age_seconds gauge",
      "brenko_station_queue_oldest_age_seconds{" + a + ",queue=\"outbox\"} 7200",
      "brenko_station_queue_oldest_age_seconds{" + a + ",queue=\"inbox\"} 30",
      "brenko_station_queue_oldest_age_seconds{station=\"B\",queue=\"outbox\"} 0",
      "brenko_station_queue_oldest_age_seconds{station=\"B\",queue=\"inbox\"} 0",
      "# HELP brenko_station_calls_total Calls with the station, by the call history's result.",
      "# TYPE brenko_station_calls_total counter",
      "brenko_station_calls_total{" + a + ",result=\"done\"} 5",
      "brenko_station_calls_total{" + a + ",result=\"no connection\"} 2",
      "# HELP brenko_line_busy_seconds_total Time the modem line spent connected in calls.",
      "# TYPE brenko_line_busy_seconds_total counter",
      "brenko_line_busy_seconds_total{line=\"1\"} 61",
  };
  const std::vector<std::string> lines = Lines(text);
  // Must stop the test on a difference, because the loop indexes both lists by the length of one.
  // The whole text is printed, since a single line too many would shift all those after it.
  ASSERT_EQ(lines.size(), expected.size()) << text;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], Cp1251ToUtf8(expected[i])) << "line " << i + 1;
}

// Whatever the names, every line is a comment of the two kinds or one
// sample whose labels are well quoted: the collector refuses a whole file
// for one bad line.
TEST(MetricsText, EveryLineIsACommentOrAWellFormedSample) {
  // The second station's name gets a newline, a quote and a backslash, which need escaping, and a
  // brace, an equals sign and a comma, which have a meaning outside the quotes only. A raw newline
  // would split the sample into two lines, neither of them well formed.
  ProgramState state = Sample();
  state.stations[1].status.name = "a\nb\"c\\d}e=f,g";
  // A HELP line needs some text after the name, and a TYPE line must say gauge or counter.
  const std::regex comment(R"(# (HELP [a-z_]+ .+|TYPE [a-z_]+ (gauge|counter)))");
  // Inside the quotes a backslash may stand only as part of \\, \" or \n, and a quote only when
  // escaped; other characters pass as they are. The value is a whole number, with a minus sign
  // allowed. regex_match takes the entire line, so anything left over at either end fails it.
  const std::regex sample(R"([a-z_]+\{([a-z_]+="([^"\\\n]|\\\\|\\"|\\n)*",?)+\} -?[0-9]+)");
  for (const std::string& line : Lines(MetricsText(state)))
    EXPECT_TRUE(std::regex_match(line, comment) || std::regex_match(line, sample)) << line;
}

}  // namespace
