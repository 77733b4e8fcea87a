/*
 * Keeps the record of each far station in step with the station table, finished calls and the
 * clock. FollowTable rebuilds the list to match the table, NoteCall books one call's result, and
 * UpdateWarnings judges lateness from what those two left and from the queue ages its caller has
 * filled in. Nothing here locks or reads a clock: the caller passes `now` and guards the state.
 */
#include "sched/station_state.h"

#include <cstdio>

#include "platform/field_text.h"
#include "sched/time_count.h"
#include "sched/window_forecast.h"

namespace brenko {

namespace {

constexpr int64_t kDayMinutes = 24 * 60;

// Rounds down below zero too, where plain division rounds towards zero: -1 minute is day -1, not
// day 0, and -1440 is still day -1. WindowsClosed needs this to count each day boundary once.
int64_t FloorDays(int64_t minutes) { return minutes / kDayMinutes - (minutes % kDayMinutes < 0); }

std::string HoursMinutes(int hour, int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
  return text;
}

std::string Date(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

// Since when the station has not exchanged: its last success, or since
// this program knew it.
const LocalTime& QuietSince(const StationState& s) {
  return s.status.succeeded ? s.status.lastSuccess : s.trackedSince;
}

std::string OverdueWarning(const StationState& s, const StationRecord& station, int windows) {
  const std::string& name = s.status.name;
  const std::string what = WindowEverOpens(station) ? " of its dialing windows" : " days (it only calls us)";
  const std::string since = s.status.succeeded ? "its last exchange was " + IsoTime(s.status.lastSuccess)
                                               : "no exchange since " + IsoTime(s.trackedSince);
  return "station " + name + " is overdue: no exchange in the last " + std::to_string(windows) + what + ", " + since +
         "; see why with brenko-config history " + name + ", then check its line, modem and window";
}

std::string AgeWarning(const StationState& s, bool outbox, const char* dir, int limitHours) {
  // Whole hours, rounded down: a file just past a 24-hour limit is said to have waited 24 hours,
  // more than the 24 allowed.
  const int64_t hours = (outbox ? s.status.outbox : s.status.inbox).oldestAgeSeconds / 3600;
  const std::string where =
      std::string(outbox ? " in the outbox" : " in the inbox") + " of station " + s.status.name + " (" + dir + ")";
  const std::string todo = outbox
                               ? "; see brenko-config status and history " + s.status.name + " for why it does not go"
                               : "; nobody has taken it: tell the users of that inbox";
  return "a file has waited " + std::to_string(hours) + " hours" + where + ", more than the " +
         std::to_string(limitHours) + " allowed" + todo;
}

// One trouble's warning: said when it starts, forgotten when it is over.
void Warn(bool trouble, bool& told, std::vector<std::string>& out, const std::string& text) {
  if (trouble && !told) out.push_back(text);
  told = trouble;
}

}  // namespace

// The pointer goes into `state.stations` and holds only until that vector changes.
StationState* FindStation(ProgramState& state, const std::string& name) {
  for (StationState& s : state.stations)
    if (s.status.name == name) return &s;
  return nullptr;
}

void NoteCall(ProgramState& state, const CallRecord& call) {
  // Line time is counted before the station is looked up, so a call with no identified station
  // still adds to its line.
  state.lineBusyMs[call.line] += call.lineMs;
  StationState* s = call.station.empty() ? nullptr : FindStation(state, call.station);
  if (!s) return;
  StationStatus& st = s->status;
  st.attempted = true;
  st.lastAttempt = call.start;
  st.lastResult = call.result;
  st.lastCause = call.cause;
  ++s->callsByResult[call.result];
  if (call.result == "done") {
    st.succeeded = true;
    st.lastSuccess = call.start;
    st.consecutiveFailures = 0;
  } else {
    ++st.consecutiveFailures;
  }
}

void FollowTable(ProgramState& state, const StationList& table, int count, const LocalTime& now) {
  // The old list stays in `old` while the new one is built from it; the lines' times go straight
  // back, as they do not depend on the table. Stations are matched by name, so a renamed one
  // starts again as new.
  ProgramState old = std::move(state);
  state.stations.clear();
  state.lineBusyMs = std::move(old.lineBusyMs);
  for (int i = 0; i < count && i < int(table.size()); ++i) {
    const StationRecord station = Terminated(table[i]);
    StationState s;
    if (StationState* known = FindStation(old, station.name)) {
      s = std::move(*known);
      known->status.name.clear();  // one state for two stations of one name would count twice
    } else {
      s.status.name = station.name;
      s.trackedSince = now;
    }
    s.status.number = i + 1;
    s.status.answerOnly = !WindowEverOpens(station);
    s.status.nextWindow = NextWindowText(station, now);
    state.stations.push_back(std::move(s));
  }
}

int64_t WindowsClosed(const StationRecord& station, const LocalTime& since, const LocalTime& now) {
  // A window closes at its end's minute each day; a day ends at midnight.
  const int64_t close = WindowEverOpens(station) ? int64_t(station.windowEndHour) * 60 + station.windowEndMinute : 0;
  // Shifting both times back by the closing minute turns each closing into a day boundary. With an
  // end of 18:00 (1080), from 17:00 on day D to 18:00 on day D+1: 1020-1080 falls in day D-1 and
  // 1080-1080 starts day D+1, giving 2. A closing exactly at `since` is not counted, one exactly
  // at `now` is.
  const int64_t closed = FloorDays(LocalMinutes(now) - close) - FloorDays(LocalMinutes(since) - close);
  // A clock set back can put `now` before `since`; that counts as none.
  return closed > 0 ? closed : 0;
}

std::string NextWindowText(const StationRecord& station, const LocalTime& now) {
  const WindowForecast f = ForecastWindow(station, now);
  if (!f.everOpen) return {};
  const LocalTime opens = FromLocalMinutes(LocalMinutes(now) + f.opensIn, now);
  return Date(opens) + " " + HoursMinutes(station.windowStartHour, station.windowStartMinute) + "-" +
         HoursMinutes(station.windowEndHour, station.windowEndMinute);
}

std::vector<std::string> UpdateWarnings(StationState& s, const StationRecord& station, const StationOptions& options,
                                        const LocalTime& now) {
  std::vector<std::string> out;
  const int windows = options.overdueWindows;
  // A limit of 0 windows turns the check off and, through Warn, clears the told mark as well.
  s.status.overdue = windows > 0 && WindowsClosed(station, QuietSince(s), now) >= windows;
  Warn(s.status.overdue, s.overdueTold, out, OverdueWarning(s, station, windows));
  // Widened before multiplying, so a large number of hours cannot overflow an int; 0 hours means
  // no limit.
  const int64_t limit = int64_t(options.maxFileAgeHours) * 3600;
  Warn(limit > 0 && s.status.outbox.oldestAgeSeconds > limit, s.outboxAgeTold, out,
       AgeWarning(s, true, station.outboxDir, options.maxFileAgeHours));
  Warn(limit > 0 && s.status.inbox.oldestAgeSeconds > limit, s.inboxAgeTold, out,
       AgeWarning(s, false, station.inboxDir, options.maxFileAgeHours));
  return out;
}

}  // namespace brenko
