// Counting with the clock's local times: seconds since the Unix epoch (for
// the metrics), minutes on the local calendar (for dialing windows, which
// are local), and the call history's ISO spelling read back.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace brenko {

// The instant `t` names, in seconds since 1970-01-01 00:00 UTC.
int64_t UnixSeconds(const LocalTime& t);

// Minutes since 1970-01-01 00:00 of the local calendar (the zone ignored),
// so that a day is always 1440 of them.
int64_t LocalMinutes(const LocalTime& t);

// The local date and time `minutes` after 1970-01-01 00:00 of the local
// calendar, in the zone of `zone`.
LocalTime FromLocalMinutes(int64_t minutes, const LocalTime& zone);

// Days since 1970-01-01 of the calendar date `t` names (its time and zone
// ignored), and that day's date back.
int64_t DayNumber(const LocalTime& t);
LocalTime DayDate(int64_t dayNumber);

// "2027-01-02T14:26:21+03:00", as IsoTime writes it; false for other text.
bool ParseIsoTime(const std::string& text, LocalTime& t);

}  // namespace brenko
