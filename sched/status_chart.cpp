/*
 * Draws one station's days as an SVG string in fixed pixel sizes. ScaleOf first finds the busiest
 * day over all stations, and CallChartSvg sizes its bars against it, so the scale passed in must
 * cover the station drawn or its bars outgrow their area. Calls are stacked upwards from the axis
 * at y 60, and bytes hang below it.
 */
#include "sched/status_chart.h"

#include <algorithm>
#include <cstdio>

#include "sched/html_text.h"
#include "sched/time_count.h"

namespace brenko {

namespace {

// Columns are 14 apart and bars 11 wide, leaving 3 between days. For 30 days the picture is
// 4+420+24 = 448 wide and 60+40+14 = 114 high.
constexpr int kColumn = 14, kBar = 11, kLeft = 4, kRight = 24, kCallsHeight = 60, kBytesHeight = 40, kLabels = 14;

std::string Number(double n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", n);
  return text;
}

std::string Rect(int x, double y, double height, const char* cssClass) {
  return "<rect class=\"" + std::string(cssClass) + "\" x=\"" + std::to_string(x) + "\" y=\"" + Number(y) +
         "\" width=\"" + std::to_string(kBar) + "\" height=\"" + Number(height) + "\"/>";
}

std::string DayText(const LocalTime& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string ShortDayText(const LocalTime& d) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d.%02d", d.day, d.month);
  return text;
}

std::string Tooltip(const LocalTime& day, const DayTally& t) {
  return "<title>" + DayText(day) + ": звонков " + std::to_string(t.calls) + " (успешных " + std::to_string(t.done) +
         "), передано " + GroupedNumber(t.bytesSent) + " байт, принято " + GroupedNumber(t.bytesReceived) +
         " байт</title>";
}

}  // namespace

ChartScale ScaleOf(const std::vector<StationDays>& stations) {
  // Both maxima start at 1, so idle stations do not make the chart divide by zero.
  ChartScale scale;
  for (const StationDays& s : stations)
    for (const DayTally& d : s.days) {
      scale.calls = std::max(scale.calls, d.calls);
      scale.bytes = std::max(scale.bytes, d.bytesSent + d.bytesReceived);
    }
  return scale;
}

std::string CallChartSvg(const StationDays& station, const ChartScale& scale, const LocalTime& today) {
  const int days = int(station.days.size());
  const int width = kLeft + days * kColumn + kRight, axis = kCallsHeight,
            height = kCallsHeight + kBytesHeight + kLabels;
  std::string svg = "<svg class=\"days\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\">";
  // The last element is today: with 30 days, index 0 is 29 days ago.
  const int64_t firstDay = DayNumber(today) - days + 1;
  for (int i = 0; i < days; ++i) {
    const DayTally& t = station.days[size_t(i)];
    const LocalTime day = DayDate(firstDay + i);
    const int x = kLeft + i * kColumn;
    // The full-height hover bar goes first because SVG paints in order and the coloured bars must
    // lie on top of it.
    svg += "<g class=\"day\" data-day=\"" + DayText(day) + "\" data-calls=\"" + std::to_string(t.calls) + "\">" +
           Tooltip(day, t) + Rect(x, 0, kCallsHeight + kBytesHeight, "hover");
    // With a busiest day of 10 calls, a day of 4 calls with 3 done gets a done bar 18 high from y
    // 42 and a failed bar 6 high above it, from y 36.
    const double done = double(kCallsHeight) * t.done / scale.calls;
    const double failed = double(kCallsHeight) * (t.calls - t.done) / scale.calls;
    // A day with any bytes keeps a visible column, however small beside the busiest.
    const int64_t dayBytes = t.bytesSent + t.bytesReceived;
    const double bytes = dayBytes ? std::max(1.0, double(kBytesHeight) * double(dayBytes) / double(scale.bytes)) : 0;
    if (t.done) svg += Rect(x, axis - done, done, "done");
    if (t.calls > t.done) svg += Rect(x, axis - done - failed, failed, "failed");
    if (bytes > 0) svg += Rect(x, axis + 1, bytes, "bytes");
    svg += "</g>";
    // Labels every seventh day counted back from today, so the last column has one: for 30 days,
    // indexes 1, 8, 15, 22 and 29.
    if (i % 7 == (days - 1) % 7)
      svg += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(height - 2) + "\">" + ShortDayText(day) +
             "</text>";
  }
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(axis) + ".5\" x2=\"" +
         std::to_string(kLeft + days * kColumn) + "\" y2=\"" + std::to_string(axis) + ".5\"/>";
  return svg + "</svg>";
}

}  // namespace brenko
