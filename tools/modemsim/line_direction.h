// One direction of a connected line: bytes leave one after another at the
// line rate and arrive a fixed latency later.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "tools/modemsim/line_faults.h"
#include "tools/modemsim/sim_time.h"

namespace modemsim {

class LineDirection {
 public:
  LineDirection(int64_t bytesPerSecond, SimTime latency, LineFaults faults);

  struct Span {
    SimTime first;  // the first byte starts leaving
    SimTime last;   // the last byte has left
  };
  // A byte written at `now` finishes leaving at max(now, previous finish) +
  // one byte time, and arrives `latency` after that.
  Span Send(std::string_view data, SimTime now);
  SimTime NextArrival() const { return queue_.empty() ? kNever : queue_.front().at; }
  // Appends to `out` the bytes that have arrived by `until`, at most `limit`.
  int64_t TakeArrived(SimTime until, int64_t limit, std::string& out);
  // How far ahead of `now` the sender's bytes are queued: what a modem's
  // buffer holds before flow control stops its program.
  SimTime Backlog(SimTime now) const { return lastFinish_ > now ? lastFinish_ - now : SimTime{}; }
  void Clear() { queue_.clear(); }

  int64_t sent = 0;
  const LineFaults& Faults() const { return faults_; }

 private:
  struct Byte {
    SimTime at;
    uint8_t value;
  };

  SimTime byteTime_;
  SimTime latency_;
  LineFaults faults_;
  SimTime lastFinish_{};
  std::deque<Byte> queue_;
};

}  // namespace modemsim
