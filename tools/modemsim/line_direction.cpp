// Line timing of one direction.
#include "tools/modemsim/line_direction.h"

#include <algorithm>

namespace modemsim {

LineDirection::LineDirection(int64_t bytesPerSecond, SimTime latency, LineFaults faults)
    : byteTime_(SimTime(std::chrono::seconds(1)) / std::max<int64_t>(bytesPerSecond, 1)),
      latency_(latency),
      faults_(faults) {}

LineDirection::Span LineDirection::Send(std::string_view data, SimTime now) {
  const SimTime first = std::max(now, lastFinish_);
  for (char c : data) {
    lastFinish_ = std::max(now, lastFinish_) + byteTime_;
    ++sent;
    uint8_t byte = static_cast<uint8_t>(c);
    // A lost byte still took its time on the line.
    if (faults_.Pass(byte)) queue_.push_back({lastFinish_ + latency_, byte});
  }
  return {first, std::max(first, lastFinish_)};
}

int64_t LineDirection::TakeArrived(SimTime until, int64_t limit, std::string& out) {
  int64_t taken = 0;
  while (taken < limit && !queue_.empty() && queue_.front().at <= until) {
    out += static_cast<char>(queue_.front().value);
    queue_.pop_front();
    ++taken;
  }
  return taken;
}

}  // namespace modemsim
