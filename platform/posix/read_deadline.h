// A device's read time-outs (the contract in platform/serial_port.h) as
// deadlines, for the POSIX devices that wait with poll(). They run on the
// machine's own monotonic clock, never on the link's injectable one: a line
// waits in real time even under a test that runs the protocol in virtual
// time.
#pragma once
#include <algorithm>
#include <cstdint>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace brenko {

inline uint64_t DeviceNowMs() { return SystemClock().TickMs(); }

inline void SleepUntil(uint64_t deadline) {
  uint64_t now = DeviceNowMs();
  if (deadline <= now) return;
  SystemClock().SleepMs(uint32_t(std::min<uint64_t>(deadline - now, UINT32_MAX)));
}

// The wait for poll() until `end`: at most a minute, 0 once it has passed.
inline int MsUntil(uint64_t end) {
  uint64_t now = DeviceNowMs();
  return now >= end ? 0 : int(std::min<uint64_t>(end - now, 60'000));
}

// One read of `n` bytes begun now.
class ReadDeadline {
 public:
  static constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

  ReadDeadline(const CommTimeouts& t, int n)
      : hasTotal_(t.readTotalMultiplier != 0 || t.readTotalConstant != 0),
        hasInterval_(t.readInterval != 0 && t.readInterval != kMaxDword),
        immediate_(t.readInterval == kMaxDword && !hasTotal_),
        interval_(t.readInterval),
        totalEnd_(DeviceNowMs() + uint64_t(n) * t.readTotalMultiplier + t.readTotalConstant) {}

  // A MAXDWORD interval with no totals: the read returns at once with what
  // is there.
  bool immediate() const { return immediate_; }
  // When the read ends holding `got` bytes, the last of them come at
  // `lastByte`; UINT64_MAX when no time ends it. The interval timer runs
  // only once a byte has arrived.
  uint64_t End(int got, uint64_t lastByte) const {
    uint64_t end = hasTotal_ ? totalEnd_ : UINT64_MAX;
    if (got > 0 && hasInterval_) end = std::min(end, lastByte + interval_);
    return end;
  }

 private:
  bool hasTotal_, hasInterval_, immediate_;
  uint32_t interval_;
  uint64_t totalEnd_;
};

}  // namespace brenko
