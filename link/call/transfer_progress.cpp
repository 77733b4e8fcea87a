/*
 * Keeps one progress record for a file and hands it to the listener on construction and at each
 * Reached, with time counted from construction.
 */
#include "link/call/transfer_progress.h"

namespace brenko {

ProgressReport::ProgressReport(LinkEvents* listener, Clock& clock, std::string name,
                               int64_t size, int64_t held, bool receiving)
    : listener_(listener), clock_(clock), startMs_(clock.TickMs()) {
  progress_.name = std::move(name);
  progress_.size = size;
  // Equal at the start, so done minus resumedAt is what this call has added.
  progress_.done = progress_.resumedAt = held;
  progress_.receiving = receiving;
  Reached(held);
}

void ProgressReport::Reached(int64_t done) {
  if (!listener_) return;
  progress_.done = done;
  progress_.elapsedMs = clock_.TickMs() - startMs_;
  listener_->TransferProgressed(progress_);
}

}  // namespace brenko
