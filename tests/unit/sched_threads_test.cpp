// The call and answer threads against a scripted link in virtual time: the
// status and log lines in their order, the flags, the modem's hand-over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "sched_fakes.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;

namespace fs = std::filesystem;

// The station whose outbox gets the files stands at index 1 and has number 100, behind one with an
// empty outbox and number 200. Code that fell back to index 0 would dial 200, so the "dial 100"
// expectations below also check the index.
class CallThreadTest : public SchedTest {
 protected:
  std::string out;
  void SetUp() override {
    SchedTest::SetUp();
    out = scratch.Sub("out");
    StationRecord other = MakeStation("Other", scratch.Sub("other"), "", "200");
    UseStations({other, MakeStation("B", out, "", "100")});
  }
  // What the check timer does before it starts the call thread.
  void ScanAndClaimLine() {
    // The scan has to come before the claim: it finds nothing while lineBusy is set. It also
    // leaves its three log and status lines in the events, which is why the expected lists begin
    // with Prepared().
    ASSERT_TRUE(Scan());
    ASSERT_EQ(found->station, 1);
    sched.lineBusy = 1;
  }
  // What a scan reports for one file it finds, in order. Inside a call the same three lines come
  // again before the next file is sent, so a call with two files holds this block twice.
  std::vector<std::string> Prepared(const std::string& name) {
    return {"show Подготовка к передаче файла...", "log Подготовка к передаче файла...",
            "log " + out + "/" + name};
  }
};

// Flattens the blocks into one list, so that ElementsAreArray checks the order across their
// borders too and not just inside each block.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(CallThreadTest, TwoFilesInOneCall) {
  WriteFile(out + "/one");
  WriteFile(out + "/two");
  ScanAndClaimLine();
  // The order in which a directory lists its files is not fixed, so the expectation is built from
  // whichever name the scan returned first.
  std::string first = found->name, second = first == "one" ? "two" : "one";
  std::string firstPath = found->path;
  sched.CallThread(*found);

  // The second file follows the first without a new dial or login. In the last event the line is
  // already free (busy=0) while new calls are still held back (allowed=0): the pause between calls
  // leaves room for incoming ones.
  EXPECT_THAT(MyEvents(), ElementsAreArray(Join({
                              Prepared(first),
                              {"log Набор номера...", "show " + firstPath,
                               "dial 100 answerThreads=0", "sleep 2000 busy=1 allowed=1",
                               "log Идентификация...", "show Идентификация...",
                               "login login-B pw-B", "log Прередача файлов...",
                               "show Прередача файлов...", "send " + first,
                               "log Файл передан успешно", "show Файл передан успешно"},
                              Prepared(second),
                              {"send " + second, "log Файл передан успешно",
                               "show Файл передан успешно", "no more files", "log Больше нет",
                               "hang up", "sleep 5000 busy=0 allowed=0"},
                          })));
  EXPECT_FALSE(fs::exists(out + "/one"));
  EXPECT_FALSE(fs::exists(out + "/two"));
  EXPECT_EQ(sched.lineBusy.load(), 0);
  EXPECT_EQ(sched.callAllowed.load(), 1);
  // This line comes from another thread, so it is not among MyEvents() and has to be waited for.
  EXPECT_TRUE(events.WaitFor("show Ждущий режим..."));  // a new answer thread
}

TEST_F(CallThreadTest, FailuresEndInTheSameTailWithTheFileKept) {
  struct Case {
    const char* what;
    bool dialOk, loginOk;
    std::vector<std::string> journal;
    std::string dialReply = {};
    std::optional<Refusal> refusal = {};
    // What the call history's line for the call holds.
    std::string recorded = {};
  } cases[] = {
      {"delivered and refused", true, true,
       {"<6>calling station B at 100", "<4>station B refused one; it stays in the outbox until it changes",
        "<6>sent two (5 bytes) to station B"},
       "", {}, R"j("direction":"out","station":"B","result":"done","cause":"","protocol":"basic","secure":false,)j"
               R"j("filesSent":1,"bytesSent":5,"filesReceived":0,"bytesReceived":0,)j"},
      {"no connection", false, true,
       {"<6>calling station B at 100", "<3>no connection with station B: no answer from the modem; the file waits"
                                       " for a later try", "<6>the call to station B failed (1 failure in a row); the next call to it waits 10 s, the stations after it go on"}},
      {"busy", false, true,
       {"<6>calling station B at 100", "<3>no connection with station B: busy (BUSY); the file waits for a later"
                                       " try", "<6>the call to station B failed (1 failure in a row); the next call to it waits 10 s, the stations after it go on"},
       "BUSY", {}, R"j("result":"no connection","cause":"busy (BUSY)","protocol":"",)j"},
      // The dial rang out: the far modem never picked up.
      {"rang out", false, true,
       {"<6>calling station B at 100", "<3>no connection with station B: no answer (it rang, nobody picked up);"
                                       " the file waits for a later try", "<6>the call to station B failed (1 failure in a row); the next call to it waits 10 s, the stations after it go on"},
       "RINGING"},
      // Without a cause the line may be to blame: a pause, not a stop.
      {"login refused, no cause told", true, false,
       {"<6>calling station B at 100", "<3>station B did not accept our login and password", "<6>the call to station B failed (1 failure in a row); the next call to it waits 10 s, the stations after it go on"}},
      {"password refused", true, false,
       {"<6>calling station B at 100", "<3>station B did not accept our password", "<3>no more calls to station B until its next window: it refused our identification; mend the login or password (brenko-config station edit), the stations after it go on"}, "",
       Refusal::PasswordRefused,
       R"j("result":"refused","cause":"station B did not accept our password; no more calls to it until its next)j"
       R"j( window","protocol":"",)j"},
      {"held to secure calls there", true, false,
       {"<6>calling station B at 100", "<3>station B refused our call: it holds us to secure calls, and ours to it"
                                       " was not secure (stations.opt has secure=off for B)", "<3>no more calls to station B until its next window: it refused our identification; mend the login or password (brenko-config station edit), the stations after it go on"},
       "", Refusal::SecureRequiredThere},
  };
  // The call history, calls.jsonl, is read back from this directory below. It stays the same for
  // all cases, so the file grows by the calls made and the newest line is the one to check.
  const std::string programDir = scratch.Sub("program");
  std::strcpy(config.programDir, programDir.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(out + "/one");
    WriteFile(out + "/two", "12345");
    link.dialOk = c.dialOk;
    link.loginOk = c.loginOk;
    link.dialReply = c.dialReply;
    link.refusal = c.refusal;
    // Matters just where the call gets as far as sending: "one" is refused and "two" goes through.
    // Its content "12345" gives the 5 bytes in the journal and in the history.
    link.refuse = {"one"};
    frontEnd.journal.clear();
    sched.lineBusy = 0;
    sched.callAllowed = 1;
    // Without this a failure in one case would carry over: the wait or the stop until the next
    // window would keep the scan below from finding the file, and the journal would count more
    // than "1 failure in a row".
    sched.pacing().CallEnded("B", CallEnd::Done, "", 0);  // each case begins with B's record clean
    ASSERT_TRUE(Scan());
    ASSERT_EQ(found->name, "one");
    sched.lineBusy = 1;
    sched.CallThread(*found);
    EXPECT_EQ(frontEnd.Journaled(), c.journal);
    if (!c.recorded.empty()) {
      const std::string history = ReadWholeFile(fs::path(config.programDir) / "calls.jsonl");
      // The history ends in a line break, so the search starts one character before it. For
      // "a\nb\n" (size 4) it starts at 2, finds the break at 1 and leaves "b\n" as the last line.
      // With a single line nothing is found and the line starts at 0.
      const size_t last = history.rfind('\n', history.size() - 2);
      const std::string line = history.substr(last == std::string::npos ? 0 : last + 1);
      EXPECT_NE(line.find(c.recorded), std::string::npos) << line;
      EXPECT_EQ(line.back(), '\n');
    }
    // The call has started a new answer thread. It must be gone before the next case changes the
    // link's script and the flags that the thread reads.
    StopAnswerThreads();
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

// The pause after CONNECT is left out only for a station that must be one
// of ours (its calls must be secure); one whose unpaused hello went
// unanswered (replaced since by a station of the plain protocol) gets it
// again until a call succeeds.
TEST_F(CallThreadTest, PauseAfterConnectOnlyWhereTheFarStationMustBeOurs) {
  // The steps build on each other and must stay in this order. NoReply makes the two calls after
  // it pause: the first of them is refused, so the pause stays; the second, "still failing", has
  // no refusal and succeeds, which ends the pausing for the step after it. PasswordRefused does
  // not bring the pause back.
  struct Step {
    const char* what;
    const char* options;  // the station's stations.opt line after its login
    std::optional<Refusal> refusal;
    bool paused;
  } steps[] = {
      {"never called, no options", nullptr, {}, true},
      {"plain calls only", "secure=off", {}, true},
      {"held to secure calls by the user", "secure=required", {}, false},
      {"a secure call proven before", "secured=1", {}, false},
      {"the hello unanswered", "secured=1", Refusal::NoReply, false},
      {"after an unanswered hello", "secured=1", Refusal::SecureRequiredHere, true},
      {"still failing", "secured=1", {}, true},
      {"after a call that succeeded", "secured=1", {}, false},
      {"refused otherwise", "secured=1", Refusal::PasswordRefused, false},
      {"the next after such a refusal", "secured=1", {}, false},
  };
  const std::string programDir = scratch.Sub("program");
  std::strcpy(config.programDir, programDir.c_str());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // The file is written anew for each step, so the step's options come from the table above and
    // not from what an earlier call may have left. A null entry gives an empty file, a station
    // with no options at all.
    std::ofstream(fs::path(programDir) / "stations.opt", std::ios::binary | std::ios::trunc)
        << (step.options ? std::string("login-B\t") + step.options + "\r\n" : std::string());
    WriteFile(out + "/one");
    link.loginOk = !step.refusal;
    link.refusal = step.refusal;
    sched.lineBusy = 0;
    sched.callAllowed = 1;
    sched.pacing().CallEnded("B", CallEnd::Done, "", 0);  // a failed step's pause is not this test's
    ASSERT_TRUE(Scan());
    sched.lineBusy = 1;
    // Taken after the scan and before the call: the events pile up over the steps, and the slice
    // from here on holds this call's alone.
    const size_t before = MyEvents().size();
    sched.CallThread(*found);
    const std::vector<std::string> all = MyEvents();
    const std::vector<std::string> call(all.begin() + long(before), all.end());
    auto dial = std::find(call.begin(), call.end(), "dial 100 answerThreads=0");
    ASSERT_NE(dial, call.end());
    ASSERT_NE(dial + 1, call.end());
    // The event right after the dial tells the two cases apart: either the 2000 ms pause or,
    // without it, the first line of the identification. The assertion before it makes sure there
    // is such an event.
    EXPECT_EQ(dial[1], step.paused ? "sleep 2000 busy=1 allowed=1" : "log Идентификация...");
    StopAnswerThreads();
    fs::remove_all(out);
    fs::create_directories(out);
  }
}

// A writer that takes a file up again between the scan and its turn in the
// call: nothing of it goes and the call goes on with the next; a writer
// that opens a file while it is sent (here the sending thread itself, which
// also receives the lease's break) keeps it in the outbox.
TEST_F(CallThreadTest, FilesOpenedForWritingSinceTheScanStayAndTheCallGoesOn) {
  WriteFile(out + "/one");
  WriteFile(out + "/two");
  WriteFile(out + "/three");
  ScanAndClaimLine();
  const std::string first = found->name;
  link.holdsFiles = true;
  // Kept open through the whole call and closed further down. The scan has already chosen this
  // file, so the call itself has to notice the writer when the file's turn comes.
  std::ofstream writer(out + "/" + first, std::ios::binary | std::ios::app);
  std::string appendedTo;
  link.duringSend = [&](const char* path) {
    // Only the first file that is really sent gets the "+"; the hook does nothing for the one
    // after it. That gives one file postponed, one changed while sent and one plain delivery in a
    // single call.
    if (!appendedTo.empty()) return;
    appendedTo = path;
    std::ofstream(path, std::ios::binary | std::ios::app) << "+";
  };
  sched.CallThread(*found);

  const std::vector<std::string> mine = MyEvents();
  // Two different lines for the same file: this one comes from its turn to be sent, the next from
  // the look for a further file, which meets it again and passes it over.
  EXPECT_THAT(mine, Contains("log Файл открыт другой программой, передача отложена: " + out + "/" + first));
  EXPECT_THAT(mine, Contains("log Файл отложен, он открыт другой программой: " + out + "/" + first));
  EXPECT_THAT(mine, Contains("log Файл изменен во время передачи, не удален: " + appendedTo));
  EXPECT_THAT(mine, Not(Contains("log Файл передан неудачно")));
  EXPECT_THAT(mine, Contains("no more files"));
  EXPECT_TRUE(fs::exists(out + "/" + first));
  // WriteFile's "data" plus the hook's "+": the file is still there with both parts.
  EXPECT_EQ(ReadWholeFile(appendedTo), "data+");

  // Closed again, it is found by the next scan.
  writer.close();
  StopAnswerThreads();
  events.Clear();
  sched.lineBusy = 0;
  // A file written to a moment ago is passed over as unfinished, so its time is set back a minute.
  // The other names are removed because the changed file is still in the outbox and could be found
  // instead.
  fs::last_write_time(out + "/" + first, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  for (const char* other : {"one", "two", "three"})
    if (other != first) fs::remove(out + "/" + other);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(found->name, first);
}

// After a failed call the pause is the station's: the line waits only
// until the modem answers again, so the next station's call can follow.
TEST_F(CallThreadTest, LinePauseComesFromTheSettings) {
  // After a connection the pause is the setting itself, with negative values taken as 0: 120 gives
  // 120000 ms, -3 gives 0. After a failed dial it is at most 5 seconds: 120 gives 5000 ms, while 3
  // stays 3000.
  struct Case {
    int32_t seconds;
    bool dialOk;
    std::string sleep;
  } cases[] = {{0, true, "sleep 0 busy=0 allowed=0"},
               {-3, true, "sleep 0 busy=0 allowed=0"},
               {120, true, "sleep 120000 busy=0 allowed=0"},
               {120, false, "sleep 5000 busy=0 allowed=0"},
               {3, false, "sleep 3000 busy=0 allowed=0"},
               {0, false, "sleep 0 busy=0 allowed=0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.seconds) + (c.dialOk ? " connected" : " no connection"));
    // The cases without a connection leave a failure on record for B, and its wait would hide the
    // file from the next scan.
    sched.pacing().CallEnded("B", CallEnd::Done, "", 0);
    WriteFile(out + "/one");
    ScanAndClaimLine();
    link.dialOk = c.dialOk;
    config.settings.retryPause = c.seconds;
    sched.CallThread(*found);
    EXPECT_EQ(MyEvents().back(), c.sleep);
    StopAnswerThreads();
    events.Clear();
    sched.lineBusy = 0;
  }
}

TEST_F(CallThreadTest, CallsTheStationItFoundEvenWhenTheTableChanges) {
  WriteFile(out + "/one");
  ScanAndClaimLine();
  // The stations dialog deletes station 0 and edits the rest meanwhile.
  StationRecord edited = MakeStation("B", scratch.Sub("elsewhere"), "", "999");
  // The table shrinks to one entry, so index 1, which the scan found, no longer exists in it. The
  // call must still use the old number, login and outbox from what the scan handed over.
  config.stations.Replace({edited});
  config.settings.stationCount = 1;
  sched.CallThread(*found);
  auto mine = MyEvents();
  EXPECT_THAT(mine, Contains("dial 100 answerThreads=0"));
  EXPECT_THAT(mine, Contains("login login-B pw-B"));
  EXPECT_FALSE(fs::exists(out + "/one"));
}

TEST_F(CallThreadTest, TakesTheModemFromTheAnswerThreadBeforeDialing) {
  sched.StartAnswerThread();
  // Makes sure the answer thread is really waiting on the modem before the line is claimed;
  // otherwise there might be nothing to take over.
  ASSERT_TRUE(events.WaitFor("wait busy=0 allowed=1"));
  WriteFile(out + "/one");
  ScanAndClaimLine();
  sched.CallThread(*found);
  EXPECT_THAT(MyEvents(), Contains("dial 100 answerThreads=0"));
  // The old thread ended on seeing the line busy; the call started a new one.
  EXPECT_TRUE(events.WaitFor("show Ждущий режим...", 2));
}

TEST_F(CallThreadTest, CallerConnectingAsTheCallStartsIsServedFirst) {
  link.connectOnTakeOver = true;
  sched.StartAnswerThread();
  ASSERT_TRUE(events.WaitFor("wait busy=0 allowed=1"));
  WriteFile(out + "/one");
  ScanAndClaimLine();
  sched.CallThread(*found);
  // The reception runs on the answer thread and the dial on this one, so the order can only be
  // seen in the events of all threads.
  auto all = events.All();
  // The two spaces are meant: the inbox path between them is empty, as this fixture's stations
  // have none. busy=1 shows that the line was already claimed for our call when the caller was
  // served.
  auto received = std::find(all.begin(), all.end(), "receive  busy=1 allowed=1");
  auto dialed = std::find(all.begin(), all.end(), "dial 100 answerThreads=0");
  ASSERT_NE(received, all.end());
  ASSERT_NE(dialed, all.end());
  EXPECT_LT(received, dialed) << "the modem was used by both threads at once";
}

TEST_F(CallThreadTest, UndeletableDeliveredFileEndsTheCall) {
  WriteFile(out + "/one");
  // The immutable flag stops the deletion even for root. Setting it needs privileges and a file
  // system that supports it, hence the skip.
  if (std::system(("chattr +i " + out + "/one 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable files here";
  ScanAndClaimLine();
  sched.CallThread(*found);
  // Cleared before the checks, so that the scratch directory can be removed whatever they say.
  std::system(("chattr -i " + out + "/one").c_str());
  auto mine = MyEvents();
  // The file is still in the outbox after its delivery, so a call that simply went on scanning
  // would find and send it again and again.
  EXPECT_EQ(std::count(mine.begin(), mine.end(), "send one"), 1);
  EXPECT_THAT(mine, Contains("log Файл передан, но не удален: " + out + "/one"));
  EXPECT_THAT(mine, Contains("no more files"));
}

// What a writer may do to an outbox file while it is being sent.
struct ChangeDuringSend {
  const char* what;
  void (*change)(const std::string& path);
};

// Found by gtest through its name and argument types; failure messages then show the change's name
// instead of the struct's bytes.
void PrintTo(const ChangeDuringSend& c, std::ostream* os) { *os << c.what; }

void Append(const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }
// The new version is written beside the file and then moved over it, so the path leads to a
// different file than the one being sent, and the helper name is gone again afterwards.
void ReplaceByRename(const std::string& path) {
  std::ofstream(path + ".new") << "version 2";
  fs::rename(path + ".new", path);
}
// Four bytes, like the "data" they replace: a check that compared sizes alone would miss this
// change.
void RewriteSameSize(const std::string& path) { std::ofstream(path) << "DATA"; }

class ChangedWhileSent : public CallThreadTest,
                         public ::testing::WithParamInterface<ChangeDuringSend> {};

TEST_P(ChangedWhileSent, TheFileStaysForALaterCall) {
  WriteFile(out + "/one", "data");
  std::string after;
  link.duringSend = [&](const char* path) {
    GetParam().change(path);
    // Read back inside the hook, right after the change. The comparison at the end then shows that
    // the call neither deleted nor altered the writer's version.
    after = ReadWholeFile(path);
  };
  ScanAndClaimLine();
  sched.CallThread(*found);
  auto mine = MyEvents();
  EXPECT_EQ(std::count(mine.begin(), mine.end(), "send one"), 1);
  EXPECT_THAT(mine, Contains("log Файл изменен во время передачи, не удален: " + out + "/one"));
  EXPECT_THAT(mine, Contains("no more files"));
  EXPECT_EQ(ReadWholeFile(out + "/one"), after);
}

// The names become part of the test names, so they must differ and may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(, ChangedWhileSent,
                         ::testing::Values(ChangeDuringSend{"Appended", Append},
                                           ChangeDuringSend{"ReplacedByRename", ReplaceByRename},
                                           ChangeDuringSend{"RewrittenSameSize", RewriteSameSize}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CallThreadTest, ADeliveredFileGoneMeanwhileLetsTheCallGoOn) {
  WriteFile(out + "/one");
  WriteFile(out + "/two");
  // Takes away each file as it is sent, so the call finds nothing to delete afterwards. That
  // counts as done: no "не удален" line, and the next file follows.
  link.duringSend = [](const char* path) { fs::remove(path); };
  ScanAndClaimLine();
  sched.CallThread(*found);
  auto mine = MyEvents();
  EXPECT_THAT(mine, Contains("send one"));
  EXPECT_THAT(mine, Contains("send two"));
  EXPECT_THAT(mine, Not(Contains(testing::HasSubstr("не удален"))));
}

class AnswerThreadTest : public SchedTest {
 protected:
  std::string in0, in1;
  void SetUp() override {
    SchedTest::SetUp();
    in0 = scratch.Sub("in0");
    in1 = scratch.Sub("in1");
    UseStations({MakeStation("Zero", "", in0), MakeStation("One", "", in1)});
  }
  // Runs the thread body until it waits with nobody scripted, then ends it
  // the way a call of ours does.
  std::vector<std::string> RunUntilIdle(int waits) {
    // Waits counts the thread's "wait" events: one for each scripted caller and a last one with
    // nobody there, so two callers need 3.
    std::atomic<bool> ended{false};
    std::thread answer([&] {
      sched.AnswerThread();
      ended = true;
    });
    // Must be taken before the join: a joined thread no longer has its id, and the events are
    // picked out by it.
    std::thread::id id = answer.get_id();
    EXPECT_TRUE(events.WaitFor("wait busy=0 allowed=1", waits));
    sched.lineBusy = 1;
    while (!ended) {  // again and again: WaitForCall may not have begun yet
      link.waiting.store(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    answer.join();
    return events.Of(id);
  }
};

TEST_F(AnswerThreadTest, ServesAVerifiedCallerAndRefusesAnother) {
  link.AddCaller({true, 1});
  // Index 0 is a valid station, so the refusal comes from the failed verification alone.
  link.AddCaller({false, 0});
  EXPECT_THAT(RunUntilIdle(3),
              ElementsAre("show Ждущий режим...", "wait busy=0 allowed=1", "log Прием данных...",
                          "show Прием данных...", "show Идентификация...", "verify count=2",
                          "show One", "show Прием файлов...", "receive " + in1 + " busy=1 allowed=1",
                          "show Прием файлов закончен", "wait busy=0 allowed=1",
                          "log Прием данных...", "show Прием данных...", "show Идентификация...",
                          "verify count=2", "show Идентификация не пройдена.", "hang up",
                          "wait busy=0 allowed=1"));
}

TEST_F(AnswerThreadTest, ServesTheInboxOfTheTableTheCallerWasFoundIn) {
  // The caller is found as index 1, which the one-entry table set during the verification no
  // longer has. Name and inbox must both come from the table that was in force when the caller was
  // looked up.
  link.AddCaller({true, 1});
  // The stations dialog deletes station 0 while the caller identifies.
  link.duringVerify = [&] { UseStations({MakeStation("One", "", scratch.Sub("moved"))}); };
  auto mine = RunUntilIdle(2);
  EXPECT_THAT(mine, Contains("show One"));
  EXPECT_THAT(mine, Contains("receive " + in1 + " busy=1 allowed=1"));
}

TEST_F(AnswerThreadTest, IndexOutsideTheTableIsRefused) {
  // Verified, but with index 7 in a table of two: handled like a failed identification, with the
  // same status line and a hang-up, instead of reading past the table.
  link.AddCaller({true, 7});
  auto mine = RunUntilIdle(2);
  EXPECT_THAT(mine, Contains("show Идентификация не пройдена."));
  EXPECT_THAT(mine, Contains("hang up"));
}

TEST_F(AnswerThreadTest, ServesACallerDuringThePauseAfterACall) {
  std::string out = scratch.Sub("out");
  WriteFile(out + "/one");
  StationRecord caller = MakeStation("One", out, in1, "100");
  UseStations({MakeStation("Zero", "", in0), caller});
  ASSERT_TRUE(Scan());
  sched.lineBusy = 1;
  link.dialOk = false;
  link.AddCaller({true, 1});
  // The pause lasts until the new answer thread has served the caller.
  clock.onSleep = [&](uint32_t ms) {
    if (ms == 5000) {
      EXPECT_TRUE(events.WaitFor("show Прием файлов закончен"));
    }
  };
  sched.CallThread(*found);
  EXPECT_THAT(events.NotOf(testThread), Contains("receive " + in1 + " busy=1 allowed=0"));
  EXPECT_EQ(sched.callAllowed.load(), 1);
}

TEST_F(AnswerThreadTest, ClosedPortDoesNotSpin) {
  link.portOpen = 0;
  std::atomic<int> sleeps{0};
  // The third sleep sets the line busy. The thread then goes round once more, which is why the
  // list ends with a wait that already shows busy=1, and it returns without another sleep.
  clock.onSleep = [&](uint32_t ms) {
    if (ms == 1000 && ++sleeps == 3) sched.lineBusy = 1;
  };
  std::thread answer([this] { sched.AnswerThread(); });
  std::thread::id id = answer.get_id();
  answer.join();
  EXPECT_THAT(events.Of(id),
              ElementsAre("show Ждущий режим...", "wait busy=0 allowed=1",
                          "sleep 1000 busy=0 allowed=1", "wait busy=0 allowed=1",
                          "sleep 1000 busy=0 allowed=1", "wait busy=0 allowed=1",
                          "sleep 1000 busy=0 allowed=1", "wait busy=1 allowed=1"));
}

class CheckTimerTest : public SchedTest {
 protected:
  // The call thread's last act is to end the pause.
  void WaitUntilCallOver() {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Both flags are needed: during the call lineBusy is set while callAllowed is still 1, and in
    // the pause lineBusy is back to 0 while callAllowed is 0. The time limit turns a hang into a
    // failure.
    while ((sched.callAllowed == 0 || sched.lineBusy != 0) && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(sched.callAllowed.load(), 1);
  }
};

TEST_F(CheckTimerTest, TwoStationsAreCalledInTableOrderOneCallAtATime) {
  std::string a = scratch.Sub("a"), b = scratch.Sub("b");
  WriteFile(a + "/fa");
  WriteFile(b + "/fb");
  UseStations({MakeStation("A", a, "", "111"), MakeStation("B", b, "", "222")});
  // With a pause of 0 the sleep is still called, with 0 ms, and the hook below knows the pause by
  // that value.
  config.settings.retryPause = 0;
  // Ticks while the first call runs (inside its pause) start nothing.
  clock.onSleep = [&](uint32_t ms) {
    if (ms != 0) return;
    sched.OnCheckTimer();
    sched.OnCheckTimer();
  };
  sched.OnCheckTimer();
  ASSERT_TRUE(events.WaitFor("hang up"));
  WaitUntilCallOver();
  clock.onSleep = nullptr;
  sched.OnCheckTimer();
  // Counts from the start of the test, so the second hang-up is the one of the second call.
  ASSERT_TRUE(events.WaitFor("hang up", 2));
  WaitUntilCallOver();

  std::vector<std::string> dials;
  for (const std::string& e : events.All())
    if (e.rfind("dial ", 0) == 0) dials.push_back(e);
  EXPECT_THAT(dials, ElementsAre("dial 111 answerThreads=0", "dial 222 answerThreads=0"));
  EXPECT_FALSE(fs::exists(a + "/fa"));
}

// A service's answer thread with no port: it says so once, looks again
// every five seconds, and says when the port is there.
TEST_F(AnswerThreadTest, AMissingPortIsLookedForUntilItOpens) {
  std::snprintf(config.settings.portName, sizeof config.settings.portName, "COM3");
  link.portOpen = false;
  // Two failures, then success. The journal must hold just two lines for these three tries, since
  // the second failure is not reported again.
  link.openResults = {false, false, true};
  sched.KeepPortOpen(true);
  sched.StartAnswerThread();
  ASSERT_TRUE(events.WaitFor("open COM3", 3));
  // The third "open COM3" event can come before the journal line that reports its success, so that
  // line is waited for separately.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frontEnd.Journaled().size() < 2 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  StopAnswerThreads();
  EXPECT_EQ(frontEnd.Journaled(),
            (std::vector<std::string>{"<3>the serial port COM3 cannot be opened; trying again every 5 s",
                                      "<6>the serial port COM3 is open"}));
  std::vector<std::string> all = events.All();
  auto firstOpen = std::find(all.begin(), all.end(), "open COM3");
  // Guards the look at the event before it.
  ASSERT_NE(firstOpen, all.begin());
  // Compares the beginning only, as the flags follow the milliseconds in a sleep event.
  EXPECT_EQ(firstOpen[-1].rfind("sleep 5000", 0), 0u) << "each look comes after the pause";
}

}  // namespace
