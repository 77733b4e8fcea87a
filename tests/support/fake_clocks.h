// The clocks the tests run the program's code on, in place of the machine's.
// Both keep one virtual world: time 0 is 20 December 2026, 10:00:00 local.
// SteppedClock is header-only, so a test of a low layer links nothing for
// it; VirtualClock's pauses are VirtualTime's (virtual_time.cpp).
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

using namespace brenko;

// The local time `ms` milliseconds after the virtual world's start.
inline LocalTime VirtualLocalTime(uint64_t ms) {
  const uint64_t s = ms / 1000 + 10 * 3600;
  LocalTime t;
  t.year = 2026, t.month = 12, t.day = 20 + int(s / 86400);
  t.hour = int(s / 3600 % 24), t.minute = int(s / 60 % 60), t.second = int(s % 60);
  return t;
}

// Time that moves only when told: a pause moves it on at once by its length
// (and is counted), and a fake port moves it by what its read waited. One
// thread's code runs minutes of waiting in no time. Safe to move from the
// threads of one test; it never runs backwards.
class SteppedClock : public Clock {
 public:
  explicit SteppedClock(uint64_t startMs = 0) : now_(startMs) {}
  void SleepMs(uint32_t ms) override {
    ++sleeps;
    now_ += ms;
  }
  uint64_t TickMs() override { return now_; }
  LocalTime Now() override { return VirtualLocalTime(now_); }

  void Advance(uint64_t ms) { now_ += ms; }
  void AdvanceTo(uint64_t t) {
    uint64_t cur = now_.load();
    while (cur < t && !now_.compare_exchange_weak(cur, t)) {
    }
  }

  std::atomic<int> sleeps{0};  // pauses taken, whatever their length

 private:
  std::atomic<uint64_t> now_;
};

class VirtualTime;

// One participant's clock in a simulation's shared VirtualTime: a pause
// blocks the participant until the shared time reaches its end, and the
// time jumps once every participant waits.
class VirtualClock : public Clock {
 public:
  VirtualClock(VirtualTime& time, int id) : time_(time), id_(id) {}
  void SleepMs(uint32_t ms) override;
  uint64_t TickMs() override;
  LocalTime Now() override { return VirtualLocalTime(TickMs()); }

 private:
  VirtualTime& time_;
  int id_;
};
