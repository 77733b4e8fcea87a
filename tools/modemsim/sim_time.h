// Time inside the simulator: nanoseconds on a monotonic scale. The exchange is
// only ever told the time, so tests drive it in virtual time.
#pragma once
#include <chrono>

namespace modemsim {

using SimTime = std::chrono::nanoseconds;
constexpr SimTime kNever = SimTime::max();

constexpr SimTime Ms(int64_t ms) { return std::chrono::milliseconds(ms); }

// Where the real-time loop takes its time from.
class SimClock {
 public:
  virtual ~SimClock() = default;
  virtual SimTime Now() = 0;
};

class SteadyClock : public SimClock {
 public:
  SimTime Now() override {
    return std::chrono::duration_cast<SimTime>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace modemsim
