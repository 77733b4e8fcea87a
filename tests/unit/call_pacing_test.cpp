// When a far station may be called again: the failure pauses, the stop
// after a refusal, what ends them, and how they survive a restart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "sched/call_pacing.h"
#include "sched/time_count.h"
#include "tests/support/fake_clocks.h"

namespace {

constexpr uint64_t kSecond = 1000;
// The virtual world starts at 10:00: midnight comes 14 hours later.
constexpr uint64_t kToMidnight = 14 * 3600 * kSecond;

StationRecord Named(const std::string& name, const char* password = "secret") {
  StationRecord s{};
  std::snprintf(s.name, sizeof s.name, "%s", name.c_str());
  std::snprintf(s.login, sizeof s.login, "login-%s", name.c_str());
  std::snprintf(s.password, sizeof s.password, "%s", password);
  return s;
}

TEST(FailurePause, DoublesFromTheRetryPauseUpToItsCap) {
  struct Case {
    int failures;
    int32_t retryPause;
    int64_t seconds;
  } cases[] = {
      {1, 120, 120},  {2, 120, 240},   {3, 120, 480},     {4, 120, 960},   {5, 120, 1800},
      {6, 120, 1800}, {1000, 120, 1800},  // no overflow however long the failures go on
      {1, 0, 10},     {2, 0, 20},      {1, -5, 10},       {8, 3, 1280},    {9, 3, 1800},
      // A retry pause longer than the cap is the cap.
      {1, 3600, 3600}, {4, 3600, 3600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FailurePauseSeconds(c.failures, c.retryPause), c.seconds) << c.failures << " at " << c.retryPause;
}

// Two programs whose calls to each other fail at the same moments (each
// finds the other dialling): spread, their pauses part after a try or two,
// each within its failures' pause and half as much again, and the station
// is held back for exactly the pause told.
TEST(SpreadPause, TwoProgramsFailingTogetherDoNotRetryInStep) {
  SteppedClock hubClock, branchClock;
  CallPacing hub{hubClock}, branch{branchClock};
  hub.SpreadPauses(true, 1);
  branch.SpreadPauses(true, 2);
  int apart = 0;
  for (int failures = 1; failures <= 6; ++failures) {
    const int64_t base = FailurePauseSeconds(failures, 10) * kSecond;
    const int64_t h = hub.CallEnded("B", CallEnd::Failed, "busy", 10);
    const int64_t b = branch.CallEnded("H", CallEnd::Failed, "busy", 10);
    for (int64_t pause : {h, b}) {
      EXPECT_GE(pause, base) << failures;
      EXPECT_LE(pause, base + base / 2) << failures;
    }
    apart += std::abs(h - b) >= int64_t(2 * kSecond);
    hubClock.Advance(uint64_t(h) - 1);
    EXPECT_FALSE(hub.MayCall(Named("B"), hubClock.Now()));
    hubClock.Advance(1);
    EXPECT_TRUE(hub.MayCall(Named("B"), hubClock.Now()));
  }
  EXPECT_GE(apart, 4) << "the two back off in step";
}

class PacingTest : public ::testing::Test {
 protected:
  SteppedClock clock;
  CallPacing pacing{clock};
  bool May(const std::string& station = "B", const char* password = "secret") {
    return pacing.MayCall(Named(station, password), clock.Now());
  }
};

TEST_F(PacingTest, AFailureHoldsBackOnlyItsStationForItsPause) {
  EXPECT_TRUE(May());
  EXPECT_EQ(pacing.CallEnded("B", CallEnd::Failed, "busy", 30), 30 * kSecond);
  EXPECT_FALSE(May());
  EXPECT_TRUE(May("C"));
  EXPECT_TRUE(pacing.LastCallFailed("B"));
  EXPECT_FALSE(pacing.LastCallFailed("C"));
  clock.Advance(30 * kSecond - 1);
  EXPECT_FALSE(May());
  clock.Advance(1);
  EXPECT_TRUE(May());
  // The next failure in the window waits twice as long.
  EXPECT_EQ(pacing.CallEnded("B", CallEnd::Failed, "busy", 30), 60 * kSecond);
  clock.Advance(59 * kSecond);
  EXPECT_FALSE(May());
}

TEST_F(PacingTest, ADoneCallOrTheNextWindowStartsTheSequenceAgain) {
  struct Case {
    const char* what;
    uint64_t advance;   // after three failures
    bool doneCall;
    int64_t nextPauseMs;  // of the failure after that
  } cases[] = {
      {"still in the window", 500 * kSecond, false, 80 * kSecond},
      {"a call that was done", 0, true, 10 * kSecond},
      {"the next day's window", kToMidnight, false, 10 * kSecond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SteppedClock clock;
    CallPacing pacing{clock};
    for (int i = 0; i < 3; ++i) pacing.CallEnded("B", CallEnd::Failed, "busy", 10);
    clock.Advance(c.advance);
    if (c.doneCall) {
      pacing.CallEnded("B", CallEnd::Done, "", 10);
      EXPECT_TRUE(pacing.MayCall(Named("B"), clock.Now()));
      EXPECT_FALSE(pacing.LastCallFailed("B"));
    }
    EXPECT_EQ(pacing.CallEnded("B", CallEnd::Failed, "busy", 10), c.nextPauseMs);
  }
}

TEST_F(PacingTest, ARefusalStopsTheCallsUntilTheNextWindow) {
  pacing.CallEnded("B", CallEnd::Stopped, "station B did not accept our password", 10);
  EXPECT_TRUE(pacing.LastCallFailed("B"));
  EXPECT_TRUE(May("C"));
  clock.Advance(kToMidnight - 1);  // 23:59:59.999, hours past any failure pause
  EXPECT_FALSE(May());
  EXPECT_EQ(pacing.View("B", clock.Now()).stoppedWhy, "station B did not accept our password");
  clock.Advance(1);
  EXPECT_TRUE(May());
  EXPECT_EQ(pacing.View("B", clock.Now()).stoppedWhy, "");
}

// The admin mends the password: the stop is over at the next look, not at
// the next window. Looks with the refused password keep it.
TEST_F(PacingTest, ARefusalsStopEndsWhenThePasswordIsChanged) {
  pacing.CallEnded("B", CallEnd::Stopped, "station B did not accept our password", 10);
  EXPECT_FALSE(May("B", "wrong"));
  clock.Advance(3600 * kSecond);
  EXPECT_FALSE(May("B", "wrong"));
  EXPECT_TRUE(May("B", "mended"));
  EXPECT_TRUE(May("B", "wrong"));  // a call is due; what it meets is another matter
  EXPECT_FALSE(pacing.LastCallFailed("B"));
}

// What the state file keeps comes back in a new run: the rest of a pause,
// a stop; one from another day, nothing.
TEST_F(PacingTest, AViewTakenBackGoesOnWhereTheLastRunStopped) {
  pacing.CallEnded("B", CallEnd::Failed, "busy", 120);
  pacing.CallEnded("B", CallEnd::Failed, "busy", 120);  // 240 s
  pacing.CallEnded("S", CallEnd::Stopped, "refused", 120);
  clock.Advance(100 * kSecond);
  const PacingView b = pacing.View("B", clock.Now()), s = pacing.View("S", clock.Now());
  EXPECT_EQ(b.failures, 2);
  EXPECT_TRUE(b.waiting);
  EXPECT_EQ(UnixSeconds(b.retryAt) - UnixSeconds(clock.Now()), 140);
  EXPECT_EQ(DayNumber(b.day), DayNumber(clock.Now()));

  struct Case {
    const char* what;
    uint64_t restartAfter;  // a new run starts this much later, its tick from 0
    bool bWaits, sStopped;
    int64_t bWaitsSeconds;  // of the new run, when bWaits
  } cases[] = {
      {"at once", 0, true, true, 140},
      {"after the pause", 200 * kSecond, false, true, 0},
      {"the next day", kToMidnight, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LocalTime now = VirtualLocalTime(clock.TickMs() + c.restartAfter);
    SteppedClock fresh;
    CallPacing restarted{fresh};
    restarted.Restore("B", b, now, 120);
    restarted.Restore("S", s, now, 120);
    EXPECT_EQ(restarted.MayCall(Named("S"), now), !c.sStopped);
    EXPECT_EQ(restarted.MayCall(Named("B"), now), !c.bWaits);
    if (!c.bWaits) continue;
    fresh.Advance(uint64_t(c.bWaitsSeconds) * kSecond - 1);
    EXPECT_FALSE(restarted.MayCall(Named("B"), now));
    fresh.Advance(1);
    EXPECT_TRUE(restarted.MayCall(Named("B"), now));
    // The failures go on counting: the next one waits 480 s.
    EXPECT_EQ(restarted.CallEnded("B", CallEnd::Failed, "busy", 120), 480 * kSecond);
  }
}

// A clock set back since the file was written leaves the time further off
// than the failures earned: no longer than that pause is waited.
TEST_F(PacingTest, ARetryTimeTooFarOffIsCutToThePauseItsFailuresEarn) {
  PacingView view;
  view.failures = 1;
  view.waiting = true;
  view.day = clock.Now();
  view.retryAt = VirtualLocalTime(clock.TickMs() + 5 * 3600 * kSecond);
  pacing.Restore("B", view, clock.Now(), 60);
  clock.Advance(60 * kSecond - 1);
  EXPECT_FALSE(May());
  clock.Advance(1);
  EXPECT_TRUE(May());
}

}  // namespace
