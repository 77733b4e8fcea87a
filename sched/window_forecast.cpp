/*
 * Finds opening and closing times by asking InDialWindow about one minute after another, so the
 * forecast follows the dialing rule itself. ForecastWindow looks ahead for an open minute, then
 * for a closed one after it. WhyNeverOpen does not test that; it expects a window WindowEverOpens
 * has denied.
 */
#include "sched/window_forecast.h"

#include "sched/dial_window.h"

namespace brenko {

namespace {

constexpr int kDay = 24 * 60;

bool OpenAt(const StationRecord& s, const LocalTime& now, int minutesAhead) {
  int t = (now.hour * 60 + now.minute + minutesAhead) % kDay;
  return InDialWindow(s, t / 60, t % 60);
}

// The first minute after `now`, within a day, at which the window is `open`.
int NextMinute(const StationRecord& s, const LocalTime& now, int from, bool open) {
  for (int ahead = from; ahead <= from + kDay; ++ahead)
    if (OpenAt(s, now, ahead) == open) return ahead;
  return 0;
}

}  // namespace

WindowForecast ForecastWindow(const StationRecord& station, const LocalTime& now) {
  WindowForecast f;
  f.openNow = OpenAt(station, now, 0);
  f.opensIn = f.openNow ? 0 : NextMinute(station, now, 1, true);
  f.everOpen = f.openNow || f.opensIn != 0;
  // At 07:00 a window of 09:00-18:00 gives opensIn 121 (09:01, the start itself being outside) and
  // closesIn 660.
  if (f.everOpen) f.closesIn = NextMinute(station, now, f.opensIn + 1, false);
  return f;
}

bool WindowEverOpens(const StationRecord& station) {
  for (int t = 0; t < kDay; ++t)
    if (InDialWindow(station, t / 60, t % 60)) return true;
  return false;
}

std::string WhyNeverOpen(const StationRecord& s) {
  const int start = s.windowStartHour * 60 + s.windowStartMinute;
  const int end = s.windowEndHour * 60 + s.windowEndMinute;
  if (s.windowStartHour == 0 && s.windowStartMinute == 0 && s.windowEndHour == 0 &&
      s.windowEndMinute == 0)
    return "all zero";
  // The order picks the reason: 22:00-06:00 also ends before it starts, but is reported as
  // crossing midnight.
  if (s.windowStartHour >= 24) return "it starts when the day is over";
  if (s.windowStartHour > s.windowEndHour) return "it goes across midnight";
  if (end <= start) return "its end is not after its start";
  return "no minute lies strictly between its ends";
}

}  // namespace brenko
