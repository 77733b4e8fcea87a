/*
 * Gives the program its sleep, a millisecond counter that wall clock changes do not affect, and
 * the local time with its offset from UTC.
 */
#include "platform/clock.h"

#include <windows.h>

namespace brenko {

namespace {

class WinClock : public Clock {
 public:
  void SleepMs(uint32_t ms) override { Sleep(ms); }
  uint64_t TickMs() override { return GetTickCount64(); }
  LocalTime Now() override {
    SYSTEMTIME t;
    GetLocalTime(&t);
    // The bias is UTC minus local time, in minutes.
    TIME_ZONE_INFORMATION zone;
    const DWORD which = GetTimeZoneInformation(&zone);
    LONG bias = zone.Bias;
    if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    if (which == TIME_ZONE_ID_INVALID) bias = 0;
    // The sign turns to local minus UTC: Bias -60 with DaylightBias -60 is -120, returned as 120.
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, int(-bias)};
  }
};

}  // namespace

Clock& SystemClock() {
  static WinClock clock;
  return clock;
}

}  // namespace brenko
