// brenko-config status on a prepared directory: the table and the file
// itself from status.json; without it, what the tool can count alone; a
// file that is no state is an error, not an empty table. And history across
// the log rotation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config_tool_fixture.h"
#include "platform/clock.h"
#include "platform/text.h"

using namespace brenko;

namespace {

using ::testing::HasSubstr;

// Each test prepares files in the program's directory, runs the tool on them and checks its
// output. The program that normally writes status.json is not run, so every state shown comes from
// the test's own text or, without that file, from the queue directories.
class StatusCommand : public ConfigToolTest {
 protected:
  // A fatal gtest failure leaves only the function it happens in, so each step is wrapped here and
  // the tests wrap the call again; otherwise a test would go on without its stations. Each station
  // has directories of its own, which lets the queue counts be told apart.
  void AddStations() {
    ASSERT_NO_FATAL_FAILURE(
        MustRun({"station", "add", "name=Филиал Б", "login=b", "password=secret",
                 "outboxDir=" + programDir.Sub("out-b"), "inboxDir=" + programDir.Sub("in-b"), "window=08:00-18:00"}));
    ASSERT_NO_FATAL_FAILURE(MustRun({"station", "add", "name=C", "login=c", "password=secret",
                                     "outboxDir=" + programDir.Sub("out-c"), "inboxDir=" + programDir.Sub("in-c")}));
  }
};

// What the program writes: two stations, the first overdue after failed calls.
const char kState[] =
    "{\"written\":\"2027-01-05T09:00:00+03:00\",\"stations\":[\n"
    "{\"number\":1,\"name\":\"Филиал Б\",\"trackedSince\":\"2027-01-01T08:00:00+03:00\","
    "\"lastAttempt\":\"2027-01-05T08:30:00+03:00\",\"lastSuccess\":\"2027-01-02T10:15:00+03:00\","
    "\"lastResult\":\"no connection\",\"lastCause\":\"no answer\",\"consecutiveFailures\":3,\"answerOnly\":false,"
    "\"nextWindow\":\"2027-01-05 08:00-18:00\",\"outboxFiles\":2,\"outboxBytes\":30011,"
    "\"outboxOldestSeconds\":93784,\"inboxFiles\":0,\"inboxBytes\":0,\"inboxOldestSeconds\":0,\"overdue\":true,"
    "\"calls\":{\"done\":4,\"no connection\":3},\"overdueTold\":true,\"outboxAgeTold\":false,\"inboxAgeTold\":false},\n"
    "{\"number\":2,\"name\":\"C\",\"trackedSince\":\"2027-01-01T08:00:00+03:00\",\"lastAttempt\":\"\","
    "\"lastSuccess\":\"\",\"lastResult\":\"\",\"lastCause\":\"\",\"consecutiveFailures\":0,\"answerOnly\":true,"
    "\"nextWindow\":\"\",\"outboxFiles\":0,\"outboxBytes\":0,\"outboxOldestSeconds\":0,\"inboxFiles\":1,"
    "\"inboxBytes\":5,\"inboxOldestSeconds\":59,\"overdue\":false,\"calls\":{},\"overdueTold\":false,"
    "\"outboxAgeTold\":false,\"inboxAgeTold\":false}\n"
    "],\"lines\":[\n"
    "{\"line\":1,\"busyMs\":754000}\n"
    "]}\n";

TEST_F(StatusCommand, PrintsTheStateFileAsATableOrAsItIs) {
  ASSERT_NO_FATAL_FAILURE(AddStations());
  // The state and the expected table go through the same conversion from CP1251 to UTF-8, so the
  // Cyrillic name is compared in one encoding.
  const std::string state = Cp1251ToUtf8(kState);
  WriteWholeFile(programDir / "status.json", state);

  ToolRun table = Tool({"status"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // The whole table is compared, padding included. An age shows at most its two largest units
  // here: 93784 seconds are 1 day and 7384 seconds, or 2 hours and a remainder, hence `1d2h`,
  // while 59 stays `59s`. For station 2 the empty lastSuccess becomes `never`, and answerOnly
  // takes the place of the next window.
  EXPECT_EQ(table.out,
            Cp1251ToUtf8(
                "No  Station   State    Last success      Failures  Next window             Outbox                    "
                "Inbox                Next call  Last call\n"
                "1   Филиал Б  OVERDUE  2027-01-02 10:15  3         2027-01-05 08:00-18:00  2 (30011 B, oldest 1d2h)  "
                "0                    -          2027-01-05 08:30 no connection: no answer\n"
                "2   C         no call  never             0         answer only             0                         "
                "1 (5 B, oldest 59s)  -          -\n"));

  // With --json the file passes through unchanged, byte for byte, and standard error stays empty.
  ToolRun json = Tool({"status", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.out, state);
  EXPECT_EQ(json.err, "");
}

// A station whose identification was refused today is shown stopped until
// its next window, with the refusal; one refused on an earlier day is not,
// and a failed station's next try is shown while it is ahead.
TEST_F(StatusCommand, ShowsAStopForTodayAndTheNextTry) {
  ASSERT_NO_FATAL_FAILURE(AddStations());
  // The stop counts only when pacingDay is the current day, so the date has to come from the
  // clock; a fixed one would match on a single day.
  const LocalTime now = SystemClock().Now();
  char today[16], tomorrow[32];
  std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.year, now.month, now.day);
  // Far enough ahead to stay ahead whatever the test machine's zone.
  std::snprintf(tomorrow, sizeof tomorrow, "%04d-12-31T23:59:00+00:00", now.year + 1);
  // The pacing text is spliced in between two commas, so it must be a list of JSON members with no
  // comma at either end. All else is the same in every case, including consecutiveFailures of 1,
  // so a difference in the row comes from pacing alone.
  auto station = [](int number, const std::string& name, const std::string& pacing) {
    return "{\"number\":" + std::to_string(number) + ",\"name\":\"" + name +
           "\",\"trackedSince\":\"2027-01-01T08:00:00+03:00\",\"lastAttempt\":\"\",\"lastSuccess\":\"\","
           "\"lastResult\":\"refused\",\"lastCause\":\"\",\"consecutiveFailures\":1,\"answerOnly\":false,"
           "\"nextWindow\":\"\",\"outboxFiles\":0,\"outboxBytes\":0,\"outboxOldestSeconds\":0,\"inboxFiles\":0,"
           "\"inboxBytes\":0,\"inboxOldestSeconds\":0,\"overdue\":false," + pacing +
           ",\"calls\":{},\"overdueTold\":false,\"outboxAgeTold\":false,\"inboxAgeTold\":false}";
  };
  // The first two cases hold the same refusal and differ only in pacingDay. With the old day the
  // stop lapses: the state falls back to `failing` and no next call is shown.
  struct Case {
    const char* what;
    std::string pacing, state, next;
  } cases[] = {
      {"stopped today",
       std::string("\"failuresInWindow\":0,\"retryAt\":\"\",\"stoppedWhy\":\"bad password\",\"pacingDay\":\"") +
           today + "\"",
       "STOPPED", "next window (refused: bad password)"},
      {"stopped on another day",
       "\"failuresInWindow\":0,\"retryAt\":\"\",\"stoppedWhy\":\"bad password\",\"pacingDay\":\"2000-01-01\"",
       "failing", "-"},
      {"waiting to try again",
       std::string("\"failuresInWindow\":2,\"retryAt\":\"") + tomorrow + "\",\"stoppedWhy\":\"\",\"pacingDay\":\"" +
           today + "\"",
       "failing", std::string(tomorrow).substr(0, 10) + " 23:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file lists one station called B, although two others are configured; the row expected
    // below follows the file, not the configuration.
    WriteWholeFile(programDir / "status.json", "{\"written\":\"2027-01-05T09:00:00+03:00\",\"stations\":[\n" +
                                                   station(1, "B", c.pacing) + "\n],\"lines\":[\n]}\n");
    ToolRun table = Tool({"status"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::string header = table.out.substr(0, table.out.find('\n'));
    // The extra 1 skips the newline that ends the header.
    const std::string row = table.out.substr(header.size() + 1);
    // The gap after B is the width of the heading `Station` plus two spaces. The space after the
    // state makes sure that the word ends there.
    EXPECT_THAT(row, ::testing::StartsWith("1   B        " + c.state + " ")) << table.out;
    // Column positions depend on the widest cells, so the cell is found under its heading. That
    // works on byte offsets only because the name is plain ASCII; a Cyrillic letter takes two
    // bytes in UTF-8 and would shift the row against the header. The one extra character compared
    // proves that the cell ends where expected.
    EXPECT_EQ(row.substr(header.find("Next call"), c.next.size() + 1), c.next + " ") << table.out;
  }
}

TEST_F(StatusCommand, WithoutTheFileSaysSoAndCountsTheQueues) {
  ASSERT_NO_FATAL_FAILURE(AddStations());
  // The two files hold 10 and 5 bytes, which gives the 15 B expected in the table and in the JSON.
  WriteWholeFile(programDir / "out-b/one.txt", "0123456789");
  WriteWholeFile(programDir / "out-b/two.txt", "abcde");
  // This entry lies in the outbox but must not be counted: the expected number of files stays 2.
  programDir.Sub("out-b/not-a-file");
  WriteWholeFile(programDir / "in-c/got.txt", "xyz");

  ToolRun table = Tool({"status"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // The expected rows stop after `oldest ` because the age depends on how long the test has been
  // running.
  const std::vector<std::string> lines = {
      "# " + programDir.path +
          "/status.json does not exist (the program writes it at its first check): the queues "
          "counted now",
      "No  Station   Outbox",
      "1   Филиал Б  2 (15 B, oldest ",
      "2   C         0     ",
  };
  for (const std::string& line : lines) EXPECT_THAT(table.out, HasSubstr(Cp1251ToUtf8(line)));
  EXPECT_THAT(table.out, HasSubstr("1 (3 B, oldest "));

  ToolRun json = Tool({"status", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // In the table the notice is a `#` line on standard output; with --json it goes to standard
  // error, so that standard output carries only the JSON.
  EXPECT_THAT(json.err, HasSubstr("status.json does not exist"));
  EXPECT_THAT(json.out, HasSubstr("\"outboxFiles\":2,\"outboxBytes\":15,"));
  EXPECT_THAT(json.out, HasSubstr("\"inboxFiles\":1,\"inboxBytes\":3,"));
  // Counting the queues tells nothing about past calls, so these times are present but empty.
  EXPECT_THAT(json.out, HasSubstr("\"lastAttempt\":\"\",\"lastSuccess\":\"\""));
}

TEST_F(StatusCommand, RefusesAFileThatIsNoStateAndOtherArguments) {
  ASSERT_NO_FATAL_FAILURE(AddStations());
  // JSON that breaks off after a key gives status 1 and no output at all, unlike an absent file,
  // which falls back to counting.
  WriteWholeFile(programDir / "status.json", "{\"half\":");
  ToolRun bad = Tool({"status"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_THAT(bad.err, HasSubstr("status.json cannot be read"));
  EXPECT_EQ(bad.out, "");
  // The broken file is still in place, yet the answer is status 2 and not 1: a wrong argument
  // takes precedence over the unreadable state.
  ToolRun args = Tool({"status", "--all"});
  EXPECT_EQ(args.exitCode, 2);
  EXPECT_THAT(args.err, HasSubstr("status takes --json only"));
}

// Just after a rotation the calls are all in calls.jsonl.1: history shows
// them, and the new file's after them.
TEST_F(StatusCommand, HistoryReadsTheRotatedFileFirst) {
  // This text is a printf format with three %d in the order day, day, files. The day follows a
  // literal 0, so it has to be a single digit to give a valid date.
  const std::string call = R"({"start":"2027-01-0%dT09:00:00+03:00","end":"2027-01-0%dT09:01:00+03:00","line":1,)"
                           R"("direction":"out","station":"B","result":"done","cause":"","protocol":"extended",)"
                           R"("secure":true,"filesSent":%d,"bytesSent":10,"filesReceived":0,"bytesReceived":0,"lineMs":60000})";
  auto line = [&](int day, int files) {
    char text[512];
    std::snprintf(text, sizeof text, call.c_str(), day, day, files);
    return std::string(text) + "\n";
  };
  // Only the rotated file exists at this point, so history must also succeed without calls.jsonl.
  WriteWholeFile(programDir / "calls.jsonl.1", line(1, 1) + line(2, 2));
  ToolRun rotated = Tool({"history"});
  ASSERT_EQ(rotated.exitCode, 0) << rotated.err;
  EXPECT_THAT(rotated.out, HasSubstr("2027-01-02T09:00:00+03:00  out  B  done  sent 2 (10 bytes)"));

  // Each call sends as many files as its day number, so `sent 1` can only come from the rotated
  // file and `sent 3` only from the new one.
  WriteWholeFile(programDir / "calls.jsonl", line(3, 3));
  ToolRun both = Tool({"history", "B"});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  // The space after the number keeps `sent 1 ` from matching a longer number such as 10.
  const size_t first = both.out.find("sent 1 "), last = both.out.find("sent 3 ");
  // Both finds are checked before the comparison, because npos is the largest size_t and a missing
  // last call would otherwise pass as coming later.
  ASSERT_NE(first, std::string::npos) << both.out;
  ASSERT_NE(last, std::string::npos) << both.out;
  EXPECT_LT(first, last);
}

}  // namespace
