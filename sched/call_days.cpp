#include "sched/call_days.h"

namespace brenko {

int64_t DayNumber(const LocalTime& t) {
  // Days from the civil date, proleptic Gregorian (H. Hinnant's algorithm).
  const int64_t y = t.year - (t.month <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

LocalTime DayDate(int64_t dayNumber) {
  const int64_t z = dayNumber + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  LocalTime t;
  t.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  t.month = int(mp < 10 ? mp + 3 : mp - 9);
  t.year = int(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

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
