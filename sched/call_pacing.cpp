#include "sched/call_pacing.h"

#include <algorithm>

#include "platform/field_text.h"
#include "sched/time_count.h"

namespace brenko {

namespace {

// Seconds on the local calendar, and back: the state file's times are local.
int64_t LocalSeconds(const LocalTime& t) { return LocalMinutes(t) * 60 + t.second; }

LocalTime FromLocalSeconds(int64_t seconds, const LocalTime& zone) {
  LocalTime t = FromLocalMinutes(seconds / 60 - (seconds % 60 < 0), zone);
  t.second = int(((seconds % 60) + 60) % 60);
  return t;
}

// What a refused station's stop holds on to: its login and password.
std::string Credentials(const StationRecord& station) {
  std::string text(TerminatedFieldView(station.login));
  text += '\0';
  text += TerminatedFieldView(station.password);
  return text;
}

}  // namespace

int64_t FailurePauseSeconds(int failures, int32_t retryPauseSeconds) {
  const int64_t base = std::max<int64_t>(retryPauseSeconds, kShortestFailurePauseS);
  const int64_t longest = std::max(base, kLongestFailurePauseS);
  int64_t pause = base;
  for (int i = 1; i < failures && pause < longest; ++i) pause *= 2;
  return std::min(pause, longest);
}

CallPacing::Pace* CallPacing::Current(std::string_view station, const LocalTime& now) {
  auto it = paces_.find(station);
  if (it == paces_.end()) return nullptr;
  if (it->second.day != DayNumber(now)) {
    paces_.erase(it);
    held_.store(paces_.size());
    return nullptr;
  }
  return &it->second;
}

bool CallPacing::MayCall(const StationRecord& station, const LocalTime& now) {
  if (held_.load() == 0) return true;  // the common case, on every tick for every station
  std::lock_guard<std::mutex> lock(mutex_);
  Pace* pace = Current(TerminatedFieldView(station.name), now);
  if (!pace) return true;
  if (!pace->stoppedWhy.empty()) {
    const std::string credentials = Credentials(station);
    if (pace->stoppedLogin.empty()) pace->stoppedLogin = credentials;
    if (pace->stoppedLogin == credentials) return false;
    paces_.erase(paces_.find(TerminatedFieldView(station.name)));
    held_.store(paces_.size());
    return true;
  }
  return clock_.TickMs() >= pace->retryTick;
}

int64_t CallPacing::CallEnded(const std::string& station, CallEnd end, const std::string& why,
                              int32_t retryPauseSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  const LocalTime now = clock_.Now();
  if (end == CallEnd::Done) {
    paces_.erase(station);
    held_.store(paces_.size());
    return 0;
  }
  Pace* current = Current(station, now);
  Pace& pace = current ? *current : paces_[station];
  held_.store(paces_.size());
  pace.day = DayNumber(now);
  if (end == CallEnd::Stopped) {
    pace.stoppedWhy = why;
    pace.stoppedLogin.clear();
    return 0;
  }
  ++pace.failures;
  int64_t pauseMs = FailurePauseSeconds(pace.failures, retryPauseSeconds) * 1000;
  if (spread_) pauseMs += std::uniform_int_distribution<int64_t>(0, pauseMs / 2)(spreadRandom_);
  pace.retryTick = clock_.TickMs() + uint64_t(pauseMs);
  pace.retryAt = FromLocalSeconds(LocalSeconds(now) + pauseMs / 1000, now);
  return pauseMs;
}

void CallPacing::PassedOver(const std::string& station) {
  std::lock_guard<std::mutex> lock(mutex_);
  const LocalTime now = clock_.Now();
  Pace* current = Current(station, now);
  Pace& pace = current ? *current : paces_[station];
  held_.store(paces_.size());
  pace.day = DayNumber(now);
  const uint64_t retryTick = clock_.TickMs() + uint64_t(kPassedOverPauseS) * 1000;
  if (retryTick <= pace.retryTick) return;  // a failure's pause runs longer
  pace.retryTick = retryTick;
  pace.retryAt = FromLocalSeconds(LocalSeconds(now) + kPassedOverPauseS, now);
}

bool CallPacing::LastCallFailed(const std::string& station) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Current(station, clock_.Now()) != nullptr;
}

PacingView CallPacing::View(const std::string& station, const LocalTime& now) {
  std::lock_guard<std::mutex> lock(mutex_);
  PacingView view;
  const Pace* pace = Current(station, now);
  if (!pace) return view;
  view.failures = pace->failures;
  view.stoppedWhy = pace->stoppedWhy;
  view.day = DayDate(pace->day);
  view.waiting = pace->retryTick > clock_.TickMs();
  if (view.waiting) view.retryAt = pace->retryAt;
  return view;
}

void CallPacing::Restore(const std::string& station, const PacingView& view, const LocalTime& now,
                         int32_t retryPauseSeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (DayNumber(view.day) != DayNumber(now) || (view.failures == 0 && view.stoppedWhy.empty())) return;
  Pace pace;
  pace.day = DayNumber(now);
  pace.failures = view.failures;
  pace.stoppedWhy = view.stoppedWhy;
  // A clock set back since would put the time further off than the pause
  // these failures earned: it waits that pause at most.
  const int64_t left = view.waiting ? LocalSeconds(view.retryAt) - LocalSeconds(now) : 0;
  const int64_t most = FailurePauseSeconds(std::max(view.failures, 1), retryPauseSeconds);
  if (left > 0) {
    pace.retryTick = clock_.TickMs() + uint64_t(std::min(left, most)) * 1000;
    pace.retryAt = FromLocalSeconds(LocalSeconds(now) + std::min(left, most), now);
  }
  paces_[station] = pace;
  held_.store(paces_.size());
}

}  // namespace brenko
