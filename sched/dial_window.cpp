#include "sched/dial_window.h"

namespace brenko {

bool InDialWindow(const StationRecord& station, int hour, int minute) {
  const int sh = station.windowStartHour, sm = station.windowStartMinute;
  const int eh = station.windowEndHour, em = station.windowEndMinute;
  if (hour < sh || hour > eh) return false;
  if (hour == sh && hour == eh) return sm < minute && minute < em;
  if (hour == sh) return minute > sm;  // and hour < eh
  if (hour == eh) return minute < em;  // and hour > sh
  return true;                         // sh < hour < eh
}

}  // namespace brenko
