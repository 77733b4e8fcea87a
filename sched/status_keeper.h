// Keeps the state of the far stations up to date while the program runs:
// after every call and at the check timer's looks it recounts the queues,
// judges who is overdue, journals what is new, and rewrites the state file
// and the status page (and the metrics file, when the admin names one).
// Read back at the first use, so counters go on across restarts.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "config/configuration.h"
#include "platform/clock.h"
#include "sched/call_pacing.h"
#include "sched/call_record.h"
#include "sched/front_end.h"
#include "sched/station_state.h"

namespace brenko {

class StatusKeeper {
 public:
  // `config.programDir` is read at every use (start-up settles it after the
  // scheduler is built); while it is empty nothing is kept.
  // The far stations' pacing goes into the state file, and comes back from
  // it into `pacing` when the file is read.
  StatusKeeper(const Configuration& config, Clock& clock, FrontEnd& frontEnd, CallPacing& pacing)
      : config_(config), clock_(clock), frontEnd_(frontEnd), pacing_(pacing) {}

  // Reads the last run's state back, if not done yet: before the first
  // scan, so that no pause of the last run is forgotten.
  void Load();

  // A call is over (its record as the call history got it). Any thread.
  void CallEnded(const CallRecord& record);
  // The check timer ticked: every kLookMs the queues are counted again. The
  // files are rewritten when anything but the files' ages changed, and at
  // least every kAgesMs while ages go on.
  void OnCheckTimer();

  static constexpr uint64_t kLookMs = 2000;
  static constexpr uint64_t kAgesMs = 60000;

 private:
  bool Ready();
  void Refresh(const LocalTime& now);
  void Write(const LocalTime& now);
  void TellOnce(bool failed, bool& told, const std::string& what);

  const Configuration& config_;
  Clock& clock_;
  FrontEnd& frontEnd_;
  CallPacing& pacing_;
  std::mutex mutex_;
  ProgramState state_;
  bool loaded_ = false;
  bool looked_ = false;
  uint64_t lastLookMs_ = 0, lastWriteMs_ = 0;
  std::string lastWritten_;  // the state as last written, its ages left out
  bool statusFailTold_ = false, pageFailTold_ = false, metricsFailTold_ = false;
};

}  // namespace brenko
