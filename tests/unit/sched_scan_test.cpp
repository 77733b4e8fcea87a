// The outbox scan and the inbox check against real directories, with the
// local time set through the link's clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "config/station_options.h"
#include "platform/files.h"
#include "sched/empty_directories.h"
#include "sched/unsendable.h"
#include "sched_fakes.h"

using namespace brenko;

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class OutboxScanTest : public SchedTest {};

TEST_F(OutboxScanTest, FindsAFileShowsAndLogsIt) {
  std::string out = scratch.Sub("out");
  WriteFile(out + "/report.txt");
  UseStations({MakeStation("A", out)});

  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->station, 0);
  EXPECT_EQ(found->path, (out + "/report.txt").c_str());
  EXPECT_EQ(found->name, "report.txt");
  EXPECT_THAT(events.All(), ElementsAre("show Подготовка к передаче файла...",
                                        "log Подготовка к передаче файла...",
                                        "log " + out + "/report.txt"));
}

TEST_F(OutboxScanTest, TableOrderWinsAmongStationsInsideTheirWindow) {
  std::string a = scratch.Sub("a"), b = scratch.Sub("b"), c = scratch.Sub("c");
  WriteFile(a + "/fa");
  WriteFile(b + "/fb");
  WriteFile(c + "/fc");
  StationRecord closed = MakeStation("A", a);
  closed.windowStartHour = 13;  // 13:00-18:00; the clock says 12:00
  UseStations({closed, MakeStation("B", b), MakeStation("C", c)});

  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->station, 1);
  EXPECT_EQ(found->name, "fb");

  // With fb gone station 1 has nothing to send, so the scan moves on to station 2.
  std::filesystem::remove(b + "/fb");
  ASSERT_TRUE(Scan());  // every scan starts again at station 0
  EXPECT_EQ(found->station, 2);

  // Hour 14 lies inside the 13 to 18 window, so station 0 now wins over station 2, whose file is
  // still there.
  clock.hour = 14;
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->station, 0);
}

TEST_F(OutboxScanTest, DirectoriesArePassedOverHiddenAndReadOnlyFilesAreNot) {
  std::string out = scratch.Sub("out");
  std::filesystem::create_directories(out + "/sub");
  std::filesystem::create_directories(out + "/.hidden-dir");
  std::filesystem::create_directories(out + "/read-only-dir");
  // Mode 0555 lacks the write bits just as the file "locked" does further down, so the result must
  // turn on the kind of entry and not on its permissions.
  chmod((out + "/read-only-dir").c_str(), 0555);
  UseStations({MakeStation("A", out)});

  EXPECT_FALSE(Scan());
  EXPECT_THAT(events.All(), IsEmpty());

  WriteFile(out + "/.hidden");
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, ".hidden");

  std::filesystem::remove(out + "/.hidden");
  WriteFile(out + "/locked");
  chmod((out + "/locked").c_str(), 0444);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "locked");
}

TEST_F(OutboxScanTest, EmptyOrMissingOutboxYieldsNothingNotEvenTheCurrentDirectory) {
  std::string cwd = scratch.Sub("cwd");
  // An empty outbox text resolved as a relative path would mean the current directory, and this
  // file would then be offered for sending.
  WriteFile(cwd + "/not-for-sending");
  char before[512];
  ASSERT_TRUE(CurrentDirectory(before, sizeof before));
  ASSERT_TRUE(ChangeDirectory(cwd.c_str()));
  UseStations({MakeStation("A", ""), MakeStation("B", scratch.path + "/missing")});

  // The result is kept in a local, which hides the fixture's found, so that the old working
  // directory is back before the checks. ScanOn runs only if Scan returned false.
  bool found = Scan() || ScanOn();
  ChangeDirectory(before);
  EXPECT_FALSE(found);
  EXPECT_THAT(events.All(), IsEmpty());
}

TEST_F(OutboxScanTest, PathOverTheLimitIsPassedOverNeverCut) {
  std::string out = scratch.Sub("out");
  // The 1 is for the slash. With an outbox path of 30 characters room is 228: 30 + 1 + 228 = 259
  // just fits, and the longer name gives 260.
  size_t room = 259 - out.size() - 1;  // name length that makes exactly 259
  std::string tooLong(room + 1, 'x'), fits(room, 'y');
  // 255 is the usual limit for one file name on Linux file systems, so the outbox path needs at
  // least 4 characters for the longer name to be creatable.
  ASSERT_LE(tooLong.size(), 255u) << "scratch path too short for this test";
  WriteFile(out + "/" + tooLong);
  UseStations({MakeStation("A", out)});

  EXPECT_FALSE(Scan());
  EXPECT_FALSE(Scan());
  auto log = events.All();
  EXPECT_EQ(std::count(log.begin(), log.end(),
                       "log Файл пропущен, путь длиннее 259 символов: " + out + "/" + tooLong),
            1)
      << "reported once, not on every tick";

  WriteFile(out + "/" + fits);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->path, out + "/" + fits);
  EXPECT_EQ(found->path.size(), 259u);
}

TEST_F(OutboxScanTest, FilesNoCallCanDeliverArePassedOverAndLoggedOnce) {
  std::string out = scratch.Sub("out");
  struct Case {
    std::string name, reason;
  } cases[] = {
      {"CON", "недопустимое имя"},
      {"lpt1.txt", "недопустимое имя"},
      {"trail.", "недопустимое имя"},
      {"bell\ax", "недопустимое имя"},
      {"huge.bin", "размер 2 ГБ и более"},
  };
  for (const Case& c : cases) WriteFile(out + "/" + c.name);
  // The shift gives 2147483648 bytes, one more than INT32_MAX, the largest size accepted below.
  // The cast keeps it out of int, where it would overflow.
  ASSERT_EQ(::truncate((out + "/huge.bin").c_str(), off_t(1) << 31), 0);  // sparse
  UseStations({MakeStation("A", out)});

  EXPECT_FALSE(Scan());
  EXPECT_FALSE(Scan());
  auto log = events.All();
  for (const Case& c : cases)
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "log Файл пропущен, " + c.reason + ": " + out + "/" + c.name),
              1)
        << c.name;

  WriteFile(out + "/good.txt");
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "good.txt");

  // A name too long for the header fits only a short outbox path.
  EXPECT_EQ(WhyUnsendable("/o/" + std::string(246, 'n'), std::string(246, 'n'), 1),
            Unsendable::NameTooLong);
  // The name limit sits between 245 and 246 characters. Both paths stay below 259, so the path
  // limit plays no part here, and the accepted case also carries the largest allowed size.
  EXPECT_EQ(WhyUnsendable("/o/" + std::string(245, 'n'), std::string(245, 'n'), INT32_MAX),
            Unsendable::No);
}

TEST_F(OutboxScanTest, NameWithoutACp1251FormIsPassedOverWithALogLine) {
  std::string out = scratch.Sub("out");
  WriteFile(out + "/\xE6\x97\xA5\xE6\x9C\xAC.txt");  // UTF-8 CJK: no CP1251 form
  UseStations({MakeStation("A", out)});

  EXPECT_FALSE(Scan());
  // Two characters of three UTF-8 bytes each become six question marks in the log, one for each
  // byte.
  EXPECT_THAT(events.All(),
              ElementsAre("log Файл пропущен, его имя не записать в кодировке 1251: " + out +
                          "/??????.txt"));

  WriteFile(out + "/\xD0\xBE\xD1\x82\xD1\x87\xD0\xB5\xD1\x82.txt");  // "отчет.txt" in UTF-8
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "отчет.txt");  // CP1251 inside the program
}

TEST_F(OutboxScanTest, AFileStillBeingWrittenWaitsUntilItHasBeenQuiet) {
  namespace fs = std::filesystem;
  std::string out = scratch.Sub("out");
  UseStations({MakeStation("A", out)});
  EXPECT_FALSE(Scan());  // listed empty, then watched
  // The temporary stream closes at the end of the statement, so the file is already closed when
  // the scan runs, and its fresh time stamp is what holds it back.
  std::ofstream(out + "/export.csv") << "first part";
  EXPECT_FALSE(Scan());
  EXPECT_FALSE(ScanOn());
  // A settled file beside it goes first.
  WriteFile(out + "/settled");
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "settled");
  fs::remove(out + "/settled");

  // Quiet now, with no change in the directory to report: the outbox was
  // not taken for empty while the file was being written.
  std::ofstream(out + "/export.csv", std::ios::app) << ", second part";
  EXPECT_FALSE(Scan());
  // Moving the stamp back 4 seconds replaces a real wait; a required quiet time longer than that
  // would make the next scan find nothing.
  fs::last_write_time(out + "/export.csv", fs::file_time_type::clock::now() - std::chrono::seconds(4));
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "export.csv");
  // A stamp far ahead of the clock comes from elsewhere, not from a writer.
  fs::last_write_time(out + "/export.csv", fs::file_time_type::clock::now() + std::chrono::hours(2));
  // Taking a future stamp for a writer's would hold this file back for two hours.
  EXPECT_TRUE(Scan());
}

// The export that computes between its two parts with the file open: its
// time says it has been quiet for a minute, but it is not done.
TEST_F(OutboxScanTest, AFileItsWriterKeepsOpenWaitsHoweverLongItHasBeenQuiet) {
  namespace fs = std::filesystem;
  std::string out = scratch.Sub("out");
  const std::string file = out + "/export.csv";
  UseStations({MakeStation("A", out)});
  const auto quietFor = [&](std::chrono::seconds s) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - s);
  };
  const std::string passedOver = "log Файл отложен, он открыт другой программой: " + file;
  {
    std::ofstream writer(file, std::ios::binary);
    writer << std::string(33000, 'a') << std::flush;
    quietFor(std::chrono::seconds(60));
    EXPECT_FALSE(Scan());
    EXPECT_FALSE(Scan());  // looked at again, said once
    // Never taken for empty: its writer's close sends no change notice.
    std::string path, name;
    EXPECT_EQ(sched.outboxes().FirstOutgoingFile(out.c_str(), path, name), OutboxLook::LookAgain);
    EXPECT_THAT(events.All(), ElementsAre(passedOver));
    writer << std::string(34500, 'b') << std::flush;
    quietFor(std::chrono::seconds(60));
    EXPECT_FALSE(Scan());
  }
  quietFor(std::chrono::seconds(4));
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "export.csv");
  EXPECT_EQ(fs::file_size(file), 67500u);

  // Opened anew after a look found it closed: said again.
  events.Clear();
  std::ofstream again(file, std::ios::binary | std::ios::app);
  EXPECT_FALSE(Scan());
  EXPECT_THAT(events.All(), ElementsAre(passedOver));
}

TEST_F(OutboxScanTest, AnOutboxReplacedUnderItsNameIsFoundByTheRelisting) {
  std::string branch = scratch.Sub("branch"), out = scratch.Sub("branch/out");
  UseStations({MakeStation("A", out)});
  EXPECT_FALSE(Scan());  // listed once, then watched

  // The watch follows the old directory: notification alone misses this.
  std::filesystem::rename(branch, scratch.path + "/old-branch");
  scratch.Sub("branch/out");
  WriteFile(out + "/f");
  EXPECT_FALSE(Scan());

  // Moving the test clock on by the recheck interval makes the next scan list the directory again
  // without waiting for a notice.
  clock.SleepMs(EmptyDirectories::kRecheckMs);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, "f");
}

// With no port there is no modem to dial: a file for a station with a
// modem number waits for one.
TEST_F(OutboxScanTest, BusyLinePauseOrNoPortChangesNothing) {
  std::string out = scratch.Sub("out");
  WriteFile(out + "/f");
  UseStations({MakeStation("A", out), MakeStation("B", out)});
  struct Case {
    int busy, allowed;
    bool portOpen;
  } cases[] = {{1, 1, true}, {0, 0, true}, {1, 0, true}, {0, 1, false}};
  for (const Case& c : cases) {
    sched.lineBusy = c.busy;
    sched.callAllowed = c.allowed;
    link.portOpen = c.portOpen;
    EXPECT_FALSE(Scan());
  }
  EXPECT_THAT(events.All(), IsEmpty());
  link.portOpen = true;
  sched.lineBusy = 0;
  EXPECT_TRUE(Scan()) << "found once the port is there";
}

// A line with no modem still calls a station whose every number (its
// phone and stations.opt's others) is a tcp: one, under the station's
// claim; a station with any modem number waits for the port.
TEST_F(OutboxScanTest, WithNoPortOnlyAStationCalledOverTcpAloneIsFound) {
  std::snprintf(config.programDir, sizeof config.programDir, "%s", scratch.Sub("program").c_str());
  StationOptionsTable options;
  StationOptions modemToo;
  modemToo.otherPhones = {"tcp:10.0.0.2:5000", "5550002"};
  options.Set("login-B", modemToo);
  StationOptions tcpToo;
  tcpToo.otherPhones = {"tcp:10.0.0.4:5000"};
  options.Set("login-D", tcpToo);
  ASSERT_TRUE(SaveStationOptions(config.programDir, options));
  std::vector<StationRecord> stations;
  for (const auto& [name, phone] : std::vector<std::pair<std::string, std::string>>{
           {"A", "5550001"}, {"B", "tcp:10.0.0.2:5000"}, {"C", ""}, {"D", "tcp:10.0.0.4:5000"}}) {
    const std::string out = scratch.Sub("out-" + name);
    WriteFile(out + "/f");
    stations.push_back(MakeStation(name, out, "", phone));
  }
  UseStations(stations);
  link.portOpen = false;
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->station, 3);
  EXPECT_TRUE(sched.line(0).Holds("login-D"));
  link.portOpen = true;
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->station, 0) << "with the port, table order again";
}

TEST_F(OutboxScanTest, StationCountOfZeroOrLessFindsNothing) {
  std::string out = scratch.Sub("out");
  WriteFile(out + "/f");
  // The table does hold a station with a file, so the count alone must stop the scan.
  config.stations.Replace({MakeStation("A", out)});
  // The last value is the smallest int; written directly, 2147483648 would not fit an int before
  // the minus is applied.
  for (int count : {0, -1, -2147483647 - 1}) {
    config.settings.stationCount = count;
    EXPECT_FALSE(Scan()) << count;
  }
}

TEST_F(OutboxScanTest, ForcedScanLooksIntoTheCalledStationWhateverTheTime) {
  std::string a = scratch.Sub("a"), b = scratch.Sub("b");
  WriteFile(a + "/fa");
  WriteFile(b + "/fb");
  UseStations({MakeStation("A", a), MakeStation("B", b)});
  ASSERT_TRUE(Scan());  // takes the table for the call
  // The scan found station 0, so the index is moved by hand to make the forced scan look at B.
  found->station = 1;
  sched.lineBusy = 1;  // a call runs
  clock.hour = 23;   // window closed

  ASSERT_TRUE(ScanOn());
  EXPECT_EQ(found->station, 1);
  EXPECT_EQ(found->name, "fb");
  std::filesystem::remove(b + "/fb");
  // fa still waits at station 0, yet the forced scan stays with the station being called.
  EXPECT_FALSE(ScanOn());
}

TEST_F(OutboxScanTest, ForcedScanKeepsToTheTableTheCallStartedWith) {
  std::string a = scratch.Sub("a"), b = scratch.Sub("b");
  WriteFile(a + "/fa");
  WriteFile(b + "/fb");
  UseStations({MakeStation("A", a), MakeStation("B", b)});
  ASSERT_TRUE(Scan());
  ASSERT_EQ(found->station, 0);
  UseStations({MakeStation("B", b)});  // station A deleted during the call

  // Index 0 is B in the new table, so reading the live table here would give fb.
  ASSERT_TRUE(ScanOn());
  EXPECT_EQ(found->name, "fa");
}

class InboxCheckTest : public SchedTest {};

TEST_F(InboxCheckTest, FindsTheFirstInboxHoldingAFile) {
  std::string in0 = scratch.Sub("in0"), in1 = scratch.Sub("in1"), in2 = scratch.Sub("in2");
  std::filesystem::create_directories(in1 + "/.partial");
  std::filesystem::create_directories(in1 + "/sub");
  chmod((in1 + "/sub").c_str(), 0555);
  UseStations({MakeStation("A", "", in0), MakeStation("B", "", in1), MakeStation("C", "", ""),
               MakeStation("D", "", in2)});

  EXPECT_FALSE(sched.UpdateInboxAlert());
  // The station count, 4 here, stands for no inbox holding a file; the directories in in1 do not
  // count as received files.
  EXPECT_EQ(sched.inboxStation(), 4);

  WriteFile(in2 + "/x");
  EXPECT_TRUE(sched.UpdateInboxAlert());
  EXPECT_EQ(sched.inboxStation(), 3);

  WriteFile(in0 + "/.hidden");
  EXPECT_TRUE(sched.UpdateInboxAlert());
  // The lowest index wins although in2 still holds its file, and a hidden file counts.
  EXPECT_EQ(sched.inboxStation(), 0);
}

TEST_F(InboxCheckTest, EmptyInboxTextIsNoInbox) {
  std::string cwd = scratch.Sub("cwd");
  WriteFile(cwd + "/file-in-current-directory");
  char before[512];
  ASSERT_TRUE(CurrentDirectory(before, sizeof before));
  ASSERT_TRUE(ChangeDirectory(cwd.c_str()));
  UseStations({MakeStation("A", "", "")});
  bool holding = sched.UpdateInboxAlert();
  ChangeDirectory(before);
  EXPECT_FALSE(holding);
}

TEST_F(InboxCheckTest, TimerTellsTheFrontEndWhenTheAlertStartsAndStops) {
  std::string in0 = scratch.Sub("in0"), in1 = scratch.Sub("in1");
  // The outboxes are empty, so the timer starts no call and the event list holds nothing but
  // alerts.
  UseStations({MakeStation("A", "", in0), MakeStation("B", "", in1)});
  sched.OnCheckTimer();
  WriteFile(in1 + "/x");
  sched.OnCheckTimer();
  sched.OnCheckTimer();
  EXPECT_EQ(sched.inboxAlert(), true);
  std::filesystem::remove(in1 + "/x");
  sched.OnCheckTimer();
  sched.OnCheckTimer();
  EXPECT_EQ(sched.inboxAlert(), false);
  // The repeated ticks add no line, since an event comes only with a change. The 2 in the second
  // line is the station count, the index for no inbox found.
  EXPECT_THAT(events.All(), ElementsAre("alert on 1", "alert off 2"));
}

}  // namespace
