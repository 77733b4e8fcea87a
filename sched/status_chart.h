// One station's last days on the status page, as inline SVG (no script, no
// file beside the page): a column a day, its calls above the line (those
// done dark, the others red) and its bytes both ways below it. Every
// station's chart has the same scale, so columns compare across stations;
// each column's tooltip gives its day's numbers.
#pragma once
#include <cstdint>
#include <string>

#include "sched/call_days.h"

namespace brenko {

struct ChartScale {
  int calls = 1;      // the most calls of one station on one day
  int64_t bytes = 1;  // the most bytes (both ways) of one station on one day
};

ChartScale ScaleOf(const std::vector<StationDays>& stations);

// CP1251 markup; `today` is the day of the last column.
std::string CallChartSvg(const StationDays& station, const ChartScale& scale, const LocalTime& today);

}  // namespace brenko
