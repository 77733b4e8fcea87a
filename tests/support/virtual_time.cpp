// Virtual time shared by the threads of one simulation.
#include "virtual_time.h"

#include <cstdio>
#include <cstdlib>

int VirtualTime::Join() {
  std::lock_guard<std::mutex> lock(mutex_);
  participants_.emplace_back();
  return int(participants_.size()) - 1;
}

void VirtualTime::Leave(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  participants_[size_t(id)].active = false;
  AdvanceIfAllBlocked();
}

void VirtualTime::Block(std::unique_lock<std::mutex>& lock, int id, uint64_t wakeUs) {
  Participant& me = participants_[size_t(id)];
  if (wakeUs <= nowUs_) return;
  me.blocked = true;
  me.wakeUs = wakeUs;
  AdvanceIfAllBlocked();
  changed_.wait(lock, [&] { return !me.blocked; });
}

void VirtualTime::Poke(int id) {
  Participant& p = participants_[size_t(id)];
  if (!p.blocked) return;
  p.blocked = false;
  changed_.notify_all();
}

void VirtualTime::AdvanceIfAllBlocked() {
  uint64_t earliest = kNever;
  for (const Participant& p : participants_) {
    if (!p.active) continue;
    if (!p.blocked) return;  // someone is still working at the current time
    if (p.wakeUs < earliest) earliest = p.wakeUs;
  }
  if (earliest == kNever) {
    bool anyActive = false;
    for (const Participant& p : participants_) anyActive = anyActive || p.active;
    if (!anyActive) return;
    std::fprintf(stderr, "virtual time: every participant waits forever\n");
    std::abort();
  }
  if (earliest > nowUs_) nowUs_ = earliest;
  bool woke = false;
  for (Participant& p : participants_) {
    if (p.active && p.blocked && p.wakeUs <= nowUs_) {
      p.blocked = false;
      woke = true;
    }
  }
  if (woke) changed_.notify_all();
}

void VirtualClock::SleepMs(uint32_t ms) {
  std::unique_lock<std::mutex> lock(time_.mutex());
  uint64_t wake = time_.NowUs() + uint64_t(ms) * 1000;
  while (time_.NowUs() < wake) time_.Block(lock, id_, wake);
}

uint64_t VirtualClock::TickMs() {
  std::lock_guard<std::mutex> lock(time_.mutex());
  return time_.NowUs() / 1000;
}

