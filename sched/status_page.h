// The status page: one HTML file beside config.bin that answers at a
// glance which stations are behind, what waits for whom and how the calls
// of the last 30 days went. It holds everything it shows (its style and
// chart inline, no script, nothing fetched), so it opens from disk or a
// share in any browser.
#pragma once
#include <string>
#include <vector>

#include "sched/call_record.h"
#include "sched/station_status.h"

namespace brenko {

inline constexpr char kStatusPageFileName[] = "status.html";
inline constexpr int kStatusPageDays = 30;

// The page in UTF-8: the stations overdue first, then those whose calls
// fail, then the rest, each group in the stations' order; their queues;
// and the chart of `calls` over the days up to `now`.
std::string StatusPageHtml(const StationStatuses& stations, const std::vector<CallRecord>& calls, const LocalTime& now);

// Writes the page of `stations` and the call history in place of the last
// one, to the file as it is made (never held whole); a reader sees the old
// page or the new. False when it cannot.
bool WriteStatusPage(const char* programDir, const StationStatuses& stations, const LocalTime& now);

}  // namespace brenko
