// When a station's dialing window next opens and closes, as the program's
// own InDialWindow decides minute by minute.
#pragma once
#include <string>

#include "config/records.h"
#include "platform/clock.h"

namespace brenko {

struct WindowForecast {
  bool everOpen = false;  // some minute of the day lets the timer call
  bool openNow = false;
  // Minutes after `now` (1..1440) at which the window opens (the first
  // minute the timer may call) and closes (the first minute it may not).
  int opensIn = 0, closesIn = 0;
};

WindowForecast ForecastWindow(const StationRecord& station, const LocalTime& now);

// True when some minute of the day lets the timer call the station.
bool WindowEverOpens(const StationRecord& station);

// Why a window never opens, in a few words.
std::string WhyNeverOpen(const StationRecord& station);

}  // namespace brenko
