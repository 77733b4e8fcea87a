// The call history summed up by station and day, for the status page's
// chart: a day is the calendar day a call began on, in the zone it was
// written with, so a call shows on the day its station saw it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sched/call_record.h"

namespace brenko {

struct DayTally {
  int calls = 0;
  int done = 0;  // of them, calls that ended as "done"
  int64_t bytesSent = 0, bytesReceived = 0;
};

struct StationDays {
  std::string station;         // CP1251, as in the history; empty: callers never identified
  std::vector<DayTally> days;  // oldest first, the last one today
  DayTally total;
};

// The last `dayCount` days up to the day of `today`, one entry per station
// with a call in them, in the order of each station's first such call.
std::vector<StationDays> TallyLastDays(const std::vector<CallRecord>& calls, const LocalTime& today, int dayCount);

}  // namespace brenko
