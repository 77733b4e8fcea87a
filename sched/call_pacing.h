// When the check timer may call each far station again. A failed call
// (busy, no answer, no connection, broke off, an identification that may
// be the line's fault) holds back only the station it was with, for a pause
// that doubles with each failure in a row; the stations after it in the
// table go on meanwhile. A refusal of our login or password stops the calls
// to the station for the rest of its window, or until its login or password
// is changed here: it will not change by itself.
// Everything is forgotten at a call that is done and at the day's change
// (a dialing window never spans midnight, so a new day is a new window).
//
// Kept by station name, not by line: whichever line calls a station next
// asks here. The pauses run on the clock's monotonic tick; the state file
// keeps them as wall-clock times (PacingView) so a restart goes on with
// them.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

#include "config/records.h"
#include "platform/clock.h"

namespace brenko {

// A failed call's pause, in seconds, for the `failures`-th failure in a row
// (from 1): the retry pause (at least kShortestFailurePauseS), doubled for
// each failure before it, up to kLongestFailurePauseS or the retry pause
// itself when that is longer.
inline constexpr int64_t kShortestFailurePauseS = 10;
inline constexpr int64_t kLongestFailurePauseS = 1800;
int64_t FailurePauseSeconds(int failures, int32_t retryPauseSeconds);
// How long a station in a call elsewhere waits for its next try: the other
// call may end any moment.
inline constexpr int64_t kPassedOverPauseS = 10;

enum class CallEnd {
  Done,     // the call went as far as there was something to do
  Failed,   // any failure the next try may not meet again
  Stopped,  // the far station refused our login or password
};

// One station's pacing as the state file and `brenko-config status` show it.
struct PacingView {
  int failures = 0;           // failed calls in a row in today's window
  bool waiting = false;       // retryAt holds when the next call may be
  LocalTime retryAt;
  std::string stoppedWhy;     // CP1251; not empty: no calls until the next window
  LocalTime day;              // the date the failures or the stop belong to
};

class CallPacing {
 public:
  explicit CallPacing(Clock& clock) : clock_(clock) {}

  // With the spread on, a failed call's pause is made up to half as long
  // again, at random. Two stations of ours that dial each other at the
  // same moment each find the other engaged; with pauses to the second
  // they would back off in step and meet engaged at every try (a hub's
  // lines and its branches start their day together). Off, the pauses are
  // exactly FailurePauseSeconds (tests with virtual clocks). `seed`: the
  // spread's random sequence.
  void SpreadPauses(bool on, unsigned seed = std::random_device{}()) {
    std::lock_guard<std::mutex> lock(mutex_);
    spread_ = on;
    spreadRandom_.seed(seed);
  }

  // Whether the check timer may call `station` (by its name) now. A stop
  // is lifted once the station's login or password is no longer the one
  // the first look after it found.
  bool MayCall(const StationRecord& station, const LocalTime& now);
  // An outgoing call to `station` ended so. Returns the pause set after a
  // failure in ms (0 otherwise).
  int64_t CallEnded(const std::string& station, CallEnd end, const std::string& why, int32_t retryPauseSeconds);
  // `station` was in a call elsewhere (another line or host) when a call to
  // it was due: it waits kPassedOverPauseS, with no failure counted.
  void PassedOver(const std::string& station);
  // Whether the last call to `station` failed, was stopped or passed over
  // (today).
  bool LastCallFailed(const std::string& station);

  // The station's pacing as of `now` (all defaults when it has none).
  PacingView View(const std::string& station, const LocalTime& now);
  // Takes a view back, as written by an earlier run: one of another day is
  // dropped, and a pause further off than its failures earn is shortened.
  void Restore(const std::string& station, const PacingView& view, const LocalTime& now,
               int32_t retryPauseSeconds);

 private:
  struct Pace {
    int64_t day = 0;  // DayNumber
    int failures = 0;
    uint64_t retryTick = 0;  // no call before this tick
    LocalTime retryAt;       // the same as the wall clock read it then
    std::string stoppedWhy;
    std::string stoppedLogin;  // login and password refused (in memory only)
  };
  // The station's pace, dropped when it belongs to another day; null when none.
  Pace* Current(std::string_view station, const LocalTime& now);

  Clock& clock_;
  bool spread_ = false;
  std::minstd_rand spreadRandom_;
  std::mutex mutex_;
  std::map<std::string, Pace, std::less<>> paces_;
  // How many stations paces_ holds, read without the lock.
  std::atomic<size_t> held_{0};
};

}  // namespace brenko
