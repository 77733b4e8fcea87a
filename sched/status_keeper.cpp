/*
 * Holds the live state of the far stations and publishes it as the state file, the status page
 * and, if one is named, the metrics file. Load, CallEnded and OnCheckTimer take the mutex; the
 * other methods count on it being held. An update passes Ready, which reads the saved state once,
 * then Refresh, which brings in table, queues, pacing and warnings, then Write.
 */
#include "sched/status_keeper.h"

#include "config/program_options.h"
#include "platform/field_text.h"
#include "platform/files.h"
#include "sched/metrics_text.h"
#include "sched/queue_count.h"
#include "sched/status_file.h"
#include "sched/status_page.h"

namespace brenko {

namespace {

// The state with what only time changes left out: whether a rewrite tells
// a reader anything new.
std::string WithoutAges(ProgramState state) {
  for (StationState& s : state.stations) s.status.outbox.oldestAgeSeconds = s.status.inbox.oldestAgeSeconds = 0;
  return StatusFileText(state, LocalTime{});
}

}  // namespace

// At the first use the program directory is settled: the state of the
// last run is read back (a file that cannot be read starts afresh, said).
bool StatusKeeper::Ready() {
  // Nothing is marked as loaded while the directory is empty, so a later call tries again.
  if (!config_.programDir[0]) return false;
  if (loaded_) return true;
  // Set before reading, so a file that cannot be read is reported once and not tried again.
  loaded_ = true;
  if (LoadStatusFile(config_.programDir, state_) == StatusLoad::Unreadable)
    frontEnd_.Journal(JournalLevel::Warning, "the state file " + JoinPath(config_.programDir, kStatusFileName) +
                                                 " cannot be read; the stations' counters start again");
  const LocalTime now = clock_.Now();
  for (const StationState& s : state_.stations)
    pacing_.Restore(s.status.name, s.status.pacing, now, config_.settings.retryPause);
  return true;
}

void StatusKeeper::Load() {
  std::lock_guard<std::mutex> lock(mutex_);
  Ready();
}

void StatusKeeper::Refresh(const LocalTime& now) {
  StationSnapshot table = config_.stations.Snapshot();
  FollowTable(state_, *table, config_.UsableCount(*table), now);
  StationOptionsTable options;
  LoadStationOptions(config_.programDir, options);  // one that cannot be read sets no limits
  for (StationState& s : state_.stations) {
    // The index fits because FollowTable has just numbered the stations by their place in this
    // same snapshot.
    const StationRecord station = Terminated((*table)[s.status.number - 1]);
    s.status.outbox = CountQueue(station.outboxDir);
    s.status.inbox = CountQueue(station.inboxDir);
    s.status.pacing = pacing_.View(s.status.name, now);
    // Must follow the queue counts, since the age warnings read them.
    for (const std::string& warning : UpdateWarnings(s, station, options.For(station.login), now))
      frontEnd_.Journal(JournalLevel::Warning, warning);
  }
}

void StatusKeeper::TellOnce(bool failed, bool& told, const std::string& what) {
  if (failed && !told) frontEnd_.Journal(JournalLevel::Error, what + " cannot be written");
  told = failed;
}

void StatusKeeper::Write(const LocalTime& now) {
  // Remembered even if a write below fails: the timer then retries an unchanged state only once
  // kAgesMs has passed.
  lastWritten_ = WithoutAges(state_);
  lastWriteMs_ = clock_.TickMs();
  TellOnce(!SaveStatusFile(config_.programDir, state_, now), statusFailTold_,
           "the state file " + JoinPath(config_.programDir, kStatusFileName));
  StationStatuses shown;
  for (const StationState& station : state_.stations) shown.push_back(station.status);
  TellOnce(!WriteStatusPage(config_.programDir, shown, now), pageFailTold_,
           "the status page " + JoinPath(config_.programDir, kStatusPageFileName));
  ProgramOptions program;
  LoadProgramOptions(config_.programDir, program);
  const std::string metrics = program.Get(kMetricsFileOption);
  if (!metrics.empty()) TellOnce(!WriteMetricsFile(metrics, state_), metricsFailTold_, "the metrics file " + metrics);
}

void StatusKeeper::CallEnded(const CallRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Ready()) return;
  const LocalTime now = clock_.Now();
  StationSnapshot table = config_.stations.Snapshot();
  // The table is followed before the call is noted, so a station added since the last look is
  // found and gets its call. Refresh comes after NoteCall because a done call can end the overdue
  // state.
  FollowTable(state_, *table, config_.UsableCount(*table), now);
  NoteCall(state_, record);
  Refresh(now);
  Write(now);
}

void StatusKeeper::OnCheckTimer() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Ready()) return;
  const uint64_t tick = clock_.TickMs();
  if (looked_ && tick - lastLookMs_ < kLookMs) return;
  looked_ = true;
  lastLookMs_ = tick;
  const LocalTime now = clock_.Now();
  Refresh(now);
  // Changed ages alone do not cause a write at every look; they reach the files once kAgesMs has
  // passed since the last one.
  if (WithoutAges(state_) != lastWritten_ || tick - lastWriteMs_ >= kAgesMs) Write(now);
}

}  // namespace brenko
