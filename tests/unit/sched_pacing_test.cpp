// The check timer over several stations when calls fail: whom it calls, in
// which order and when, in virtual time; a refusal's stop kept across a
// restart; a station's other numbers dialled in turn.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "config/station_options.h"
#include "sched_fakes.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

class PacingSchedTest : public SchedTest {
 protected:
  std::string a, b, c;
  // The dials, each as the number and the virtual second it came at.
  std::vector<std::string> dials;
  void SetUp() override {
    SchedTest::SetUp();
    a = scratch.Sub("a"), b = scratch.Sub("b"), c = scratch.Sub("c");
    UseStations({MakeStation("A", a, "", "111"), MakeStation("B", b, "", "222"), MakeStation("C", c, "", "333")});
    link.onDial = [this](const char* phone) {
      dials.push_back(std::string(phone) + "@" + std::to_string(clock.TickMs() / 1000));
    };
  }
  // The check timer every second until `seconds` of virtual time: a call
  // found is placed at once (on this thread).
  void RunUntil(uint64_t seconds) {
    while (clock.TickMs() < seconds * 1000) {
      if (Scan()) {
        sched.lineBusy = 1;
        sched.CallThread(*found);
      } else {
        clock.SleepMs(1000);
      }
    }
    StopAnswerThreads();
    sched.lineBusy = 0;
  }
  std::string ProgramDir() {
    const std::string dir = scratch.Sub("program");
    std::strcpy(config.programDir, dir.c_str());
    return dir;
  }
};

// A always busy: its calls back off (30, 60, 120, 240 s) while B and C,
// behind it in the table, are called in the pauses; then only A is left.
TEST_F(PacingSchedTest, AStationAlwaysBusyNeverHoldsTheOthersBack) {
  config.settings.retryPause = 30;
  link.busy = {"111"};
  WriteFile(a + "/fa");
  WriteFile(b + "/fb");
  WriteFile(c + "/fc");
  RunUntil(600);
  // A fails at 0 and the line waits 5 s; B's call (2 s after the connect)
  // and its 30 s pause; A again at 37 (its 30 s are over), C after it; then
  // A at the end of each of its pauses, 60, 120 and 240 s.
  EXPECT_THAT(dials, ElementsAre("111@0", "222@5", "111@37", "333@42", "111@97", "111@217", "111@457"));
  EXPECT_FALSE(fs::exists(b + "/fb"));
  EXPECT_FALSE(fs::exists(c + "/fc"));
  EXPECT_TRUE(fs::exists(a + "/fa"));
  EXPECT_THAT(frontEnd.Journaled(),
              Contains("<6>the call to station A failed (4 failures in a row); the next call to it waits 240 s, the"
                       " stations after it go on"));
}

// Before, the busy station was called again at every end of the pause, and
// the one behind it never: the order above is what changed. A call that is
// done ends the sequence: the next failure waits the first pause again.
TEST_F(PacingSchedTest, ACallThatIsDoneStartsThePausesAfresh) {
  config.settings.retryPause = 30;
  link.busy = {"111"};
  WriteFile(a + "/fa");
  RunUntil(60);  // fails at 0 and 30
  link.busy.clear();
  RunUntil(200);  // done at 90
  EXPECT_FALSE(fs::exists(a + "/fa"));
  WriteFile(a + "/fa2");
  link.busy = {"111"};
  RunUntil(400);  // fails at 200, 230 and 290
  EXPECT_THAT(dials, ElementsAre("111@0", "111@30", "111@90", "111@200", "111@230", "111@290"));
}

// A refusal of our password stops the calls to A for the rest of the day,
// whatever the pauses; B, behind it, is called; the stop is in the call
// history and the journal, and a restart keeps it (status.json).
TEST_F(PacingSchedTest, ARefusedIdentificationStopsTheCallsForTheWindowAcrossARestart) {
  const std::string dir = ProgramDir();
  config.settings.retryPause = 10;
  link.refusedLogins = {"login-A"};
  link.refusal = Refusal::PasswordRefused;
  WriteFile(a + "/fa");
  WriteFile(b + "/fb");
  RunUntil(3600);
  // Refused 2 s after the connect; the line waits 5 s.
  EXPECT_THAT(dials, ElementsAre("111@0", "222@7"));
  EXPECT_TRUE(fs::exists(a + "/fa"));
  EXPECT_THAT(frontEnd.Journaled(),
              Contains("<3>no more calls to station A until its next window: it refused our identification; mend"
                       " the login or password (brenko-config station edit), the stations after it go on"));
  const std::string history = ReadWholeFile(fs::path(dir) / "calls.jsonl");
  EXPECT_THAT(history, HasSubstr(R"("station":"A","result":"refused","cause":"station A did not accept our)"
                                 R"( password; no more calls to it until its next window")"));
  const std::string state = ReadWholeFile(fs::path(dir) / "status.json");
  EXPECT_THAT(state, HasSubstr(R"("stoppedWhy":"station A did not accept our password","pacingDay":"2026-12-20")"));

  // A new program on the same directory: no call to A this day either.
  FakeLink otherLink{events, clock};
  Scheduler restarted{config, otherLink, frontEnd};
  otherLink.sched = &restarted;
  EXPECT_FALSE(restarted.FindCall().has_value());
  // Without the state file it would have called A at once.
  Scheduler forgetful{config, otherLink, frontEnd};
  fs::remove(fs::path(dir) / "status.json");
  EXPECT_TRUE(forgetful.FindCall().has_value());
}

// How each end of a call paces the next call to its station: every
// failure a pause, a refusal of what we hold for it a stop, a call that is
// done (a refused file among them) nothing.
TEST_F(PacingSchedTest, EachEndOfACallPacesItsStation) {
  struct Case {
    const char* what;
    bool dialOk = true, loginOk = true, sendOk = true;
    std::optional<Refusal> refusal = {};
    bool refuseFile = false;
    int failures = 0;
    bool stopped = false;
  } cases[] = {
      {"done", true, true, true},
      {"done, its file refused", true, true, true, {}, true},
      {"no connection", false, true, true, {}, false, 1},
      {"broke off", true, true, false, {}, false, 1},
      {"refused, no cause told", true, false, true, {}, false, 1},
      {"no answer to our login", true, false, true, Refusal::LoginUnanswered, false, 1},
      {"no answer to our password", true, false, true, Refusal::PasswordUnanswered, false, 1},
      {"login refused", true, false, true, Refusal::LoginRefused, false, 0, true},
      {"password refused", true, false, true, Refusal::PasswordRefused, false, 0, true},
      {"held to secure calls there", true, false, true, Refusal::SecureRequiredThere, false, 0, true},
      {"pair key unknown there", true, false, true, Refusal::PairKeyUnknown, false, 0, true},
      {"the secure handshake spoiled on the line", true, false, true, Refusal::HandshakeSpoiled, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sched.pacing().CallEnded("A", CallEnd::Done, "", 0);
    WriteFile(a + "/fa");
    link.dialOk = c.dialOk;
    link.loginOk = c.loginOk;
    link.sendResults = {c.sendOk};
    link.refusal = c.refusal;
    link.refuse = c.refuseFile ? std::set<std::string>{"fa"} : std::set<std::string>{};
    ASSERT_TRUE(Scan());
    ASSERT_EQ(found->station, 0);
    sched.lineBusy = 1;
    sched.CallThread(*found);
    StopAnswerThreads();
    sched.lineBusy = 0;
    const PacingView view = sched.pacing().View("A", clock.Now());
    EXPECT_EQ(view.failures, c.failures);
    EXPECT_EQ(view.waiting, c.failures > 0);
    EXPECT_EQ(!view.stoppedWhy.empty(), c.stopped) << view.stoppedWhy;
    EXPECT_EQ(sched.pacing().MayCall(MakeStation("A", a, "", "111"), clock.Now()), !c.stopped && !c.failures);
    fs::remove_all(a);
    fs::create_directories(a);
  }
}

// Identification refused with no cause told may be the line's fault: a
// pause that backs off, not a stop.
TEST_F(PacingSchedTest, ARefusalWithoutACauseIsAFailureThatBacksOff) {
  config.settings.retryPause = 10;
  link.refusedLogins = {"login-A"};
  WriteFile(a + "/fa");
  RunUntil(100);
  EXPECT_THAT(dials, ElementsAre("111@0", "111@12", "111@34", "111@76"));
}

// The numbers after the record's phone (stations.opt) are dialled in turn
// within one call until one connects; when none does, the call failed once.
TEST_F(PacingSchedTest, TheOtherNumbersAreDialledInTurn) {
  const std::string dir = ProgramDir();
  StationOptionsTable options;
  StationOptions o;
  o.otherPhones = {"112", "113"};
  options.Set("login-A", o);
  ASSERT_TRUE(SaveStationOptions(dir.c_str(), options));
  config.settings.retryPause = 30;
  link.busy = {"111", "112"};
  WriteFile(a + "/fa");
  ASSERT_TRUE(Scan());
  sched.lineBusy = 1;
  sched.CallThread(*found);
  EXPECT_THAT(dials, ElementsAre("111@0", "112@0", "113@0"));
  EXPECT_FALSE(fs::exists(a + "/fa"));
  EXPECT_THAT(frontEnd.Journaled(), Contains("<4>no connection with station A at 111: no answer from the modem;"
                                             " calling it at 112"));

  dials.clear();
  link.busy = {"111", "112", "113"};
  WriteFile(a + "/fa2");
  RunUntil(100);
  // Connected at 0, the call's 30 s pause; all busy at 32, its 30 s pause.
  EXPECT_THAT(dials, ElementsAre("111@32", "112@32", "113@32", "111@62", "112@62", "113@62"));
}

// A call over TCP must be secure: a station set to secure=off is not
// dialled at its TCP number (journalled), and its other numbers still are.
TEST_F(PacingSchedTest, ATcpNumberOfAStationWithoutSecureCallsIsPassedOver) {
  const std::string dir = ProgramDir();
  for (SecureMode mode : {SecureMode::Off, SecureMode::Auto}) {
    StationOptionsTable options;
    StationOptions o;
    o.secure = mode;
    o.otherPhones = {"tcp:127.0.0.1:7100", "113"};
    options.Set("login-A", o);
    ASSERT_TRUE(SaveStationOptions(dir.c_str(), options));
    link.busy = {"111", "tcp:127.0.0.1:7100", "113"};
    dials.clear();
    WriteFile(a + "/fa");
    ASSERT_TRUE(Scan());
    sched.lineBusy = 1;
    sched.CallThread(*found);
    const bool off = mode == SecureMode::Off;
    EXPECT_EQ(dials.size(), off ? 2u : 3u) << SecureModeName(mode);
    EXPECT_EQ(std::count(frontEnd.journal.begin(), frontEnd.journal.end(),
                         "<3>station A is not called at tcp:127.0.0.1:7100: a call over TCP must be secure, and its"
                         " calls are set not to be (stations.opt secure=off)"),
              1)
        << SecureModeName(mode);
    StopAnswerThreads();
    sched.lineBusy = 0;
    clock.SleepMs(3'600'000);  // past the station's pause
  }
}

}  // namespace
