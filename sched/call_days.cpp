#include "sched/call_days.h"

#include "sched/time_count.h"

namespace brenko {

std::vector<StationDays> TallyLastDays(const std::vector<CallRecord>& calls, const LocalTime& today, int dayCount) {
  std::vector<StationDays> stations;
  const int64_t first = DayNumber(today) - dayCount + 1;
  for (const CallRecord& call : calls) {
    const int64_t day = DayNumber(call.start) - first;
    if (day < 0 || day >= dayCount) continue;
    StationDays* station = nullptr;
    for (StationDays& s : stations)
      if (s.station == call.station) station = &s;
    if (!station) {
      stations.push_back({call.station, std::vector<DayTally>(size_t(dayCount)), {}});
      station = &stations.back();
    }
    for (DayTally* tally : {&station->days[size_t(day)], &station->total}) {
      ++tally->calls;
      if (call.result == "done") ++tally->done;
      tally->bytesSent += call.bytesSent;
      tally->bytesReceived += call.bytesReceived;
    }
  }
  return stations;
}

}  // namespace brenko
