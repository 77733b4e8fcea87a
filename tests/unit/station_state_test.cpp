// The stations' state as the running program keeps it: what each call
// changes, how many windows a quiet station has let pass, the next window,
// and the overdue and old-file warnings said once per trouble.
#include <gtest/gtest.h>

#include <cstring>

#include "sched/station_state.h"
#include "sched/time_count.h"

using namespace brenko;

namespace {

// Runs hand-built station rows and calls through the state functions and checks the state and
// texts that result. FollowTable has to come first, because it lays out state.stations from the
// table. NoteCall then finds a station there by name, and UpdateWarnings works on one StationState
// together with its row and the limits. Each step gets its time as an argument, so no result
// depends on the clock. The calendar counting that windows and warnings are measured with is
// tested first.
StationRecord Station(const char* name, int sh, int sm, int eh, int em) {
  StationRecord s{};
  std::strcpy(s.name, name);
  std::strcpy(s.outboxDir, "/srv/out");
  std::strcpy(s.inboxDir, "/srv/in");
  s.windowStartHour = sh;
  s.windowStartMinute = sm;
  s.windowEndHour = eh;
  s.windowEndMinute = em;
  return s;
}

LocalTime At(int day, int hour, int minute) { return {2027, 1, day, hour, minute, 0, 180}; }

// Only "done" counts as a success, so every other result gets a cause. The start is fixed at
// 09:00, which the tests rely on when they compare lastSuccess and lastAttempt.
CallRecord Call(const char* station, const char* result, int day, uint64_t lineMs) {
  CallRecord r;
  r.station = station;
  r.result = result;
  if (r.result != "done") r.cause = "no answer";
  r.start = At(day, 9, 0);
  r.lineMs = lineMs;
  return r;
}

TEST(TimeCount, CountsTheInstantAndTheLocalCalendar) {
  const LocalTime t{2027, 1, 2, 14, 26, 21, 180};
  // The offset is taken off before counting: 14:26:21 at +180 minutes is 11:26:21 UTC, so 20820
  // days * 86400 + 41181 seconds = 1798889181.
  EXPECT_EQ(UnixSeconds(t), 1798889181);
  EXPECT_EQ(UnixSeconds({1970, 1, 1, 0, 0, 0, 0}), 0);
  EXPECT_EQ(LocalMinutes(At(3, 0, 0)) - LocalMinutes(At(2, 23, 59)), 1);
  // LocalMinutes leaves the zone out of the count, so the result takes its offset from t: the
  // input has offset 0, the output +03:00.
  const LocalTime back = FromLocalMinutes(LocalMinutes({2028, 2, 28, 23, 30, 0, 0}) + 60, t);
  EXPECT_EQ(IsoTime(back), "2028-02-29T00:30:00+03:00");  // a leap day, in the zone asked for
  LocalTime parsed;
  ASSERT_TRUE(ParseIsoTime("2026-12-31T23:59:59-05:30", parsed));
  EXPECT_EQ(IsoTime(parsed), "2026-12-31T23:59:59-05:30");
  for (const char* bad :
       {"", "2027-01-02", "2027-01-02T14:26:21", "2027-01-02T14:26:21+03:00x", "2027-01-02 14:26:21+03:00"})
    EXPECT_FALSE(ParseIsoTime(bad, parsed)) << bad;
}

TEST(StationState, EachCallSetsTheAttemptAndASuccessEndsTheFailures) {
  ProgramState state;
  const StationList table = {Station("A", 8, 0, 18, 0), Station("B", 8, 0, 18, 0)};
  FollowTable(state, table, 2, At(1, 8, 0));
  NoteCall(state, Call("A", "no connection", 1, 0));
  NoteCall(state, Call("A", "refused", 2, 4000));
  // The reference is read again after later calls, so it depends on NoteCall leaving the station
  // list in place.
  StationStatus& a = state.stations[0].status;
  EXPECT_TRUE(a.attempted);
  EXPECT_FALSE(a.succeeded);
  EXPECT_EQ(a.consecutiveFailures, 2);
  EXPECT_EQ(a.lastResult, "refused");
  EXPECT_EQ(a.lastCause, "no answer");
  NoteCall(state, Call("A", "done", 3, 60000));
  NoteCall(state, Call("A", "broke off", 4, 1500));
  // Two failures, then "done" takes the count to 0, then "broke off" makes it 1. The last success
  // stays on day 3 while the last attempt moves to day 4.
  EXPECT_EQ(a.consecutiveFailures, 1);
  EXPECT_EQ(IsoTime(a.lastSuccess), IsoTime(At(3, 9, 0)));
  EXPECT_EQ(IsoTime(a.lastAttempt), IsoTime(At(4, 9, 0)));
  EXPECT_EQ(a.lastResult, "broke off");
  const std::map<std::string, int64_t> calls = {{"broke off", 1}, {"done", 1}, {"no connection", 1}, {"refused", 1}};
  EXPECT_EQ(state.stations[0].callsByResult, calls);
  // A caller never identified, or a station not in the table, is line time only.
  NoteCall(state, Call("", "refused", 4, 500));
  NoteCall(state, Call("C", "done", 4, 1000));
  EXPECT_FALSE(state.stations[1].status.attempted);
  // Calls without a station row still add their time: 4000 + 60000 + 1500 + 500 + 1000 = 67000 ms.
  // The first call took 0 ms and adds nothing.
  EXPECT_EQ(state.lineBusyMs.at(1), 4000u + 60000 + 1500 + 500 + 1000);
}

TEST(StationState, FollowsTheTableByNameAndKeepsTheCounters) {
  ProgramState state;
  FollowTable(state, {Station("A", 8, 0, 18, 0), Station("B", 0, 0, 0, 0)}, 2, At(1, 8, 0));
  NoteCall(state, Call("B", "done", 1, 1000));
  // B moves first, A is gone, C is new: tracked from now.
  FollowTable(state, {Station("B", 0, 0, 0, 0), Station("C", 8, 0, 18, 0), Station("X", 1, 0, 2, 0)}, 2, At(2, 8, 0));
  // The count argument, 2, limits how many rows are followed, so the third row, X, gets no state.
  ASSERT_EQ(state.stations.size(), 2u);
  EXPECT_EQ(state.stations[0].status.name, "B");
  // B was in the second row and is matched by name, so its number changes to 1 while its success
  // is kept.
  EXPECT_EQ(state.stations[0].status.number, 1);
  EXPECT_TRUE(state.stations[0].status.succeeded);
  EXPECT_TRUE(state.stations[0].status.answerOnly);
  EXPECT_EQ(state.stations[0].status.nextWindow, "");
  EXPECT_EQ(state.stations[1].status.name, "C");
  // A new station starts from the moment it is first followed, so windows that closed before then
  // cannot make it overdue.
  EXPECT_EQ(IsoTime(state.stations[1].trackedSince), IsoTime(At(2, 8, 0)));
  EXPECT_EQ(state.stations[1].status.nextWindow, "2027-01-02 08:00-18:00");
}

TEST(StationState, CountsTheWindowsThatClosedAndTheNextOne) {
  const StationRecord day = Station("A", 8, 0, 18, 0);
  // A window of all zeros means the station is never dialed. It has no next window, and its quiet
  // time is counted in midnights passed.
  const StationRecord answerOnly = Station("B", 0, 0, 0, 0);
  struct Case {
    const char* what;
    // Held by reference, so the two records above must outlive the table.
    const StationRecord& station;
    LocalTime since, now;
    int64_t closed;
  } cases[] = {
      {"before its close", day, At(1, 9, 0), At(1, 17, 59), 0},
      {"at its close", day, At(1, 9, 0), At(1, 18, 0), 1},
      {"after the close, to the next close", day, At(1, 18, 0), At(2, 17, 59), 0},
      {"three days on", day, At(1, 7, 0), At(4, 7, 0), 3},
      {"over a month's end", day, {2026, 12, 31, 19, 0, 0, 180}, At(2, 18, 30), 2},
      {"a clock set back", day, At(3, 9, 0), At(1, 9, 0), 0},
      {"answer only: days", answerOnly, At(1, 23, 59), At(2, 0, 0), 1},
      {"answer only, within a day", answerOnly, At(1, 0, 0), At(1, 23, 59), 0},
  };
  // A close counts when it is later than `since` and not later than `now`. From 31 December 19:00
  // to 2 January 18:30 the closes of 1 and 2 January count, giving 2. A `now` before `since` gives
  // 0, not a negative number.
  for (const Case& c : cases) EXPECT_EQ(WindowsClosed(c.station, c.since, c.now), c.closed) << c.what;

  EXPECT_EQ(NextWindowText(day, At(1, 7, 0)), "2027-01-01 08:00-18:00");
  EXPECT_EQ(NextWindowText(day, At(1, 12, 0)), "2027-01-01 08:00-18:00");  // open now
  // At the very minute of the close the window is already over, so the answer is the next day's,
  // here in the next month.
  EXPECT_EQ(NextWindowText(day, At(31, 18, 0)), "2027-02-01 08:00-18:00");
  EXPECT_EQ(NextWindowText(answerOnly, At(1, 12, 0)), "");
}

TEST(StationState, WarnsOnceForEachTroubleAndAgainAfterItWasOver) {
  const StationRecord station = Station("Филиал", 8, 0, 18, 0);
  ProgramState state;
  FollowTable(state, {station}, 1, At(1, 7, 0));
  StationState& s = state.stations[0];
  StationOptions limits;
  limits.overdueWindows = 2;
  limits.maxFileAgeHours = 24;

  EXPECT_TRUE(UpdateWarnings(s, station, limits, At(2, 17, 0)).empty());  // one window closed
  // The closes at 18:00 on days 1 and 2 make two, and reaching the limit is enough to be overdue.
  // With no exchange yet, counting starts at trackedSince, which is also the time the message
  // names.
  std::vector<std::string> said = UpdateWarnings(s, station, limits, At(2, 18, 0));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_TRUE(s.status.overdue);
  EXPECT_EQ(said[0],
            "station Филиал is overdue: no exchange in the last 2 of its dialing windows, no exchange since "
            "2027-01-01T07:00:00+03:00; see why with brenko-config history Филиал, then check its line, "
            "modem and window");
  EXPECT_TRUE(UpdateWarnings(s, station, limits, At(3, 18, 0)).empty());  // still overdue: said already
  EXPECT_TRUE(s.status.overdue);

  NoteCall(state, Call("Филиал", "done", 4, 1000));
  // The exchange at 09:00 on day 4 leaves no closed window behind it. This call clears the flag
  // and also lets the warning be said again.
  EXPECT_TRUE(UpdateWarnings(s, station, limits, At(4, 10, 0)).empty());
  EXPECT_FALSE(s.status.overdue);
  // The closes of days 4, 5 and 6 follow the last exchange: three, over the limit of two.
  said = UpdateWarnings(s, station, limits, At(6, 18, 0));  // behind again
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("its last exchange was 2027-01-04T09:00:00+03:00"), std::string::npos) << said[0];

  // Old files: the outbox's and the inbox's, each once.
  s.status.outbox.oldestAgeSeconds = 25 * 3600;
  // The age is in seconds and the limit in hours; exactly 24 hours is still allowed.
  s.status.inbox.oldestAgeSeconds = 24 * 3600;  // not more than the limit
  said = UpdateWarnings(s, station, limits, At(6, 18, 1));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            "a file has waited 25 hours in the outbox of station Филиал (/srv/out), more than the 24 "
            "allowed; see brenko-config status and history Филиал for why it does not go");
  s.status.inbox.oldestAgeSeconds = 30 * 3600;
  said = UpdateWarnings(s, station, limits, At(6, 18, 2));
  // The outbox file is still too old but was already reported, so only the inbox speaks. The two
  // are remembered separately.
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("in the inbox of station Филиал (/srv/in)"), std::string::npos) << said[0];
  EXPECT_TRUE(UpdateWarnings(s, station, limits, At(6, 18, 3)).empty());

  // Limits off: nothing is overdue and nothing said, whatever the quiet.
  EXPECT_TRUE(UpdateWarnings(s, station, StationOptions{}, At(20, 18, 0)).empty());
  // The flag was still set from day 6; a call with default options clears it.
  EXPECT_FALSE(s.status.overdue);
}

}  // namespace
