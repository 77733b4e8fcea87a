// Time as the program sees it: pauses, a monotonic tick and the local clock.
// Injectable, so protocol and modem code can run in virtual time in tests.
#pragma once
#include <cstdint>

namespace brenko {

struct LocalTime {
  int year = 0, month = 0, day = 0;   // month 1..12
  int hour = 0, minute = 0, second = 0;
  int utcOffsetMinutes = 0;           // local time minus UTC, summer time included
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void SleepMs(uint32_t ms) = 0;
  virtual uint64_t TickMs() = 0;      // monotonic milliseconds
  virtual LocalTime Now() = 0;        // local wall-clock time
};

// The machine's own clock (platform implementation).
Clock& SystemClock();

}  // namespace brenko
