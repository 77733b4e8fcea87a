// Virtual time shared by the threads of one simulation. Every participant
// blocks only through Block(); when all of them are blocked, time jumps to
// the earliest wake-up among them. So a call that waits minutes on the line
// runs in milliseconds, and the same seed gives the same run. Each
// participant's Clock is a VirtualClock (fake_clocks.h).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tests/support/fake_clocks.h"

using namespace brenko;

class VirtualTime {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;

  // Registers a participant; all of them join before any thread starts.
  int Join();
  // The participant's thread is done: time no longer waits for it.
  void Leave(int id);

  // Under `lock` (of mutex()): blocks participant `id` until time reaches
  // `wakeUs` or another participant pokes it. Callers re-check their own
  // condition afterwards.
  void Block(std::unique_lock<std::mutex>& lock, int id, uint64_t wakeUs);
  // Under the lock: participant `id` should look again at what it waits for.
  void Poke(int id);

  std::mutex& mutex() { return mutex_; }
  uint64_t NowUs() const { return nowUs_; }  // under the lock

 private:
  struct Participant {
    bool active = true;
    bool blocked = false;
    uint64_t wakeUs = 0;
  };
  void AdvanceIfAllBlocked();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Participant> participants_;
  uint64_t nowUs_ = 0;
};
