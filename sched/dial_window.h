// The daily dialing window of a station.
#pragma once

#include "config/records.h"

namespace brenko {

// True while (hour, minute) lies strictly after the window's start and
// strictly before its end. Both ends are excluded, and a window whose end
// is not after its start (one across midnight among them) never opens.
bool InDialWindow(const StationRecord& station, int hour, int minute);

}  // namespace brenko
