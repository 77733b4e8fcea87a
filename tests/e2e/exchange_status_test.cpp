// The stations' state as a real exchange leaves it: status.json and the
// metrics agree with the call history on both sides, the counters go on
// after a restart, and brenko-config status reads it while the program runs.
// A file waiting past the admin's limit is journalled once.
#include <sys/stat.h>
#include <utime.h>

#include "exchange_world.h"
#include "sched/call_record.h"
#include "sched/time_count.h"

namespace exchange {
namespace {

class ExchangeStatus : public World {
 protected:
  // The state file's line of the station `name` (CP1251); empty until there is one.
  std::string StationLine(const std::string& station, const std::string& name) {
    std::istringstream in(ReadWholeFile(Dir(station) / "status.json"));
    const std::string tag = "\"name\":\"" + Cp1251ToUtf8(name) + "\"";
    for (std::string line; std::getline(in, line);)
      if (line.find(tag) != std::string::npos) return line;
    return {};
  }
  std::vector<std::string> Calls(const std::string& station) {
    std::vector<std::string> calls;
    std::istringstream in(ReadWholeFile(Dir(station) / "calls.jsonl"));
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }
  // Waits until the state of `name` at `station` names the last call of
  // the call history as a success and counts as many done calls as it holds.
  bool WaitForAgreement(const std::string& station, const std::string& name, size_t calls) {
    return WaitUntil(
        [&] {
          const std::vector<std::string> history = Calls(station);
          const std::string line = StationLine(station, name);
          return history.size() == calls && !line.empty() &&
                 CallRecordField(line, "lastSuccess") == CallRecordField(history.back(), "start") &&
                 line.find("\"calls\":{\"done\":" + std::to_string(calls) + "}") != std::string::npos;
        },
        120s);
  }
};

TEST_F(ExchangeStatus, AgreesWithTheCallHistoryAndGoesOnAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}, {"B", "202"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("B", {{"Филиал А", "A", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(Tool("A", {"set", "metricsFile", (Root() / "a.prom").string()}));
  const std::string one = RandomBytes(3000, 7), two = "two\n";
  WriteWholeFile(Outbox("A", "B") / "one.bin", one);
  WriteWholeFile(Outbox("A", "B") / "two.txt", two);
  ASSERT_NO_FATAL_FAILURE(Start("B"));
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "two.txt", two));
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "one.bin", one));

  ASSERT_TRUE(WaitForAgreement("A", "Филиал Б", 1)) << StationLine("A", "Филиал Б");
  const std::string call = Calls("A").back();
  std::string a = StationLine("A", "Филиал Б");
  EXPECT_EQ(CallRecordField(call, "result"), "done");
  EXPECT_EQ(CallRecordField(a, "lastAttempt"), CallRecordField(call, "start"));
  EXPECT_EQ(CallRecordField(a, "lastResult"), "done");
  EXPECT_EQ(CallRecordField(a, "consecutiveFailures"), "0");
  EXPECT_EQ(CallRecordField(a, "outboxFiles"), "0");
  EXPECT_EQ(CallRecordField(a, "outboxBytes"), "0");

  // B answered: its state counts what came in, still in the inbox.
  ASSERT_TRUE(WaitForAgreement("B", "Филиал А", 1)) << StationLine("B", "Филиал А");
  const std::string b = StationLine("B", "Филиал А");
  const std::string received = Calls("B").back();
  EXPECT_EQ(CallRecordField(received, "filesReceived"), "2");
  EXPECT_EQ(CallRecordField(b, "inboxFiles"), CallRecordField(received, "filesReceived"));
  EXPECT_EQ(CallRecordField(b, "inboxBytes"), CallRecordField(received, "bytesReceived"));
  EXPECT_EQ(CallRecordField(b, "answerOnly"), "true");

  // The metrics say the same.
  LocalTime start;
  ASSERT_TRUE(ParseIsoTime(CallRecordField(call, "start"), start));
  const std::string station = "station=\"" + Cp1251ToUtf8("Филиал Б") + "\"";
  // (written just after the state file)
  std::string metrics;
  ASSERT_TRUE(WaitUntil(
      [&] { return (metrics = ReadWholeFile(Root() / "a.prom")).find("calls_total{") != std::string::npos; }, 30s))
      << metrics;
  EXPECT_NE(metrics.find("brenko_station_last_success_timestamp_seconds{" + station + "} " +
                         std::to_string(UnixSeconds(start)) + "\n"),
            std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("brenko_station_calls_total{" + station + ",result=\"done\"} 1\n"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("brenko_station_queue_files{" + station + ",queue=\"outbox\"} 0\n"), std::string::npos)
      << metrics;

  // So does the page, and it and the metrics are for other users' programs
  // (a browser, node_exporter) to read, as far as the umask allows.
  const std::string page = ReadWholeFile(Dir("A") / "status.html");
  EXPECT_NE(page.find(Cp1251ToUtf8("Филиал Б")), std::string::npos) << page;
  const mode_t mask = umask(0);
  umask(mask);
  for (const fs::path& shown : {Dir("A") / "status.html", Root() / "a.prom"}) {
    struct stat st {};
    ASSERT_EQ(stat(shown.c_str(), &st), 0) << shown;
    EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask) << shown;
  }

  // After a restart the counters go on from the file.
  Stop("A");
  const std::string three = "three\n";
  WriteWholeFile(Outbox("A", "B") / "three.txt", three);
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitForFile(Inbox("B", "A") / "three.txt", three));
  ASSERT_TRUE(WaitForAgreement("A", "Филиал Б", 2)) << StationLine("A", "Филиал Б");
  a = StationLine("A", "Филиал Б");
  EXPECT_EQ(CallRecordField(a, "trackedSince").substr(0, 10),
            CallRecordField(Calls("A").front(), "start").substr(0, 10));

  // brenko-config status reads it while the program runs.
  ChildProcess status({BRENKO_CONFIG_PATH, "--dir", Dir("A").string(), "status"}, Root().string(),
                      {{"XDG_CONFIG_HOME", (Dir("A") / "xdg").string()}, {"LANG", "C.UTF-8"}});
  ASSERT_EQ(status.Wait(30s), 0) << status.Errors();
  const std::string table = status.Output();
  EXPECT_NE(table.find(Cp1251ToUtf8("1   Филиал Б  ok")), std::string::npos) << table;
  EXPECT_NE(table.find("done"), std::string::npos) << table;
}

// A file older than the admin's limit in the outbox of a station that is
// never called: one warning with the station's name and what to do, not
// one at every look nor one at every start; the queue is counted again as
// it changes.
TEST_F(ExchangeStatus, AFileWaitingPastTheLimitIsJournalledOnce) {
  ASSERT_NO_FATAL_FAILURE(StartLine({{"A", "101"}}));
  ASSERT_NO_FATAL_FAILURE(Configure("A", {{"Филиал Б", "B", "branch", "secret", ""}}));
  ASSERT_NO_FATAL_FAILURE(Tool("A", {"station", "edit", "1", "maxFileAgeHours=1"}));
  const fs::path old = Outbox("A", "B") / "old.txt";
  WriteWholeFile(old, "old\n");
  const std::time_t twoHoursAgo = std::time(nullptr) - 2 * 3600 - 60;
  const utimbuf times{twoHoursAgo, twoHoursAgo};
  ASSERT_EQ(utime(old.c_str(), &times), 0);
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  const std::string warning = Cp1251ToUtf8("a file has waited 2 hours in the outbox of station Филиал Б (" +
                                           Outbox("A", "B").string() + "), more than the 1 allowed");
  ASSERT_TRUE(Program("A").WaitForError(warning, 60s)) << Program("A").Errors();
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadWholeFile(Dir("A") / "status.json").find("\"outboxAgeTold\":true") != std::string::npos; },
      30s));
  // Nor again by the next run, which reads the state back: the file still waits.
  const std::string before = ReadWholeFile(Dir("A") / "status.json");
  Stop("A");
  ASSERT_NO_FATAL_FAILURE(Start("A"));
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(Dir("A") / "status.json") != before; }, 60s));
  EXPECT_EQ(Program("A").Errors().find(warning), std::string::npos) << Program("A").Errors();

  // A file dropped into the outbox is counted at the next looks.
  EXPECT_NE(ReadWholeFile(Dir("A") / "status.json").find("\"outboxFiles\":1,\"outboxBytes\":4,"), std::string::npos);
  WriteWholeFile(Outbox("A", "B") / "new.txt", "new file\n");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return ReadWholeFile(Dir("A") / "status.json").find("\"outboxFiles\":2,\"outboxBytes\":13,") !=
               std::string::npos;
      },
      60s))
      << ReadWholeFile(Dir("A") / "status.json");
}

}  // namespace
}  // namespace exchange
