/*
 * Implements the clock with Win32 calls; SystemClock() builds one instance on first use and hands
 * every caller that same object.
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
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  }
};

}  // namespace

Clock& SystemClock() {
  static WinClock clock;
  return clock;
}

}  // namespace brenko
