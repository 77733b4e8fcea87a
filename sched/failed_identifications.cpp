#include "sched/failed_identifications.h"

#include "link/modem_link.h"

namespace brenko {

namespace {

constexpr int kFirstAnswerPauseMs = 1000;
// What else the caller waits for beside the pause: the answerer's key
// derivation (a second on an old machine) and the answer's frame (256
// bytes, a second at 2400 bit/s), with room to spare.
constexpr int kRestOfTheAnswerMs = 3000;
static_assert(kLongestAnswerPauseMs + kRestOfTheAnswerMs < ModemLink::kHandshakeLeastWaitMs,
              "the pause would outlast the caller's patience, and the real caller could never get through");

}  // namespace

int AnswerPauseMs(int failures) {
  if (failures < kFailuresBeforePause) return 0;
  int pause = kFirstAnswerPauseMs;
  for (int n = kFailuresBeforePause; n < failures && pause < kLongestAnswerPauseMs; ++n) pause *= 2;
  return pause < kLongestAnswerPauseMs ? pause : kLongestAnswerPauseMs;
}

int FailedIdentifications::Failed(const std::string& login) {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++failures_[login];
}

int FailedIdentifications::Identified(const std::string& login) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(login);
  if (it == failures_.end()) return 0;
  const int ended = it->second;
  failures_.erase(it);
  return ended;
}

int FailedIdentifications::PauseMsFor(const std::string& login) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = failures_.find(login);
  return it == failures_.end() ? 0 : AnswerPauseMs(it->second);
}

}  // namespace brenko
