// The scheduler: the check timer's work (the outbox scan, which may start a
// call, then the inbox alert), the call and answer threads, and the flags
// they share. The shell builds one and keeps it until the process ends:
// its worker threads are detached and use it to the last.
#pragma once
#include <atomic>
#include <optional>
#include <set>
#include <string>

#include "config/configuration.h"
#include "link/modem_link.h"
#include "sched/call_pacing.h"
#include "sched/call_record.h"
#include "sched/call_watch.h"
#include "sched/front_end.h"
#include "sched/inbox_check.h"
#include "sched/outbox_scan.h"
#include "sched/panel_text.h"
#include "sched/station_policies.h"
#include "sched/status_keeper.h"

namespace brenko {

class Scheduler {
 public:
  Scheduler(Configuration& config, ModemLink& link, FrontEnd& frontEnd);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // One tick of the check timer: the outbox scan, which may start a call,
  // then the inbox alert and the stations' state (whatever the scan did,
  // also during calls).
  void OnCheckTimer();
  // Starts a new answer thread (detached).
  void StartAnswerThread();

  // Adds an entry to the status panel. Any thread.
  void ShowStatus(const char* text) { panel_.Show(text); }
  void CurrentStatus(char out[kStatusCapacity]) { panel_.Current(out); }

  // What the last check found: whether an inbox holds files, and whose
  // (the station count when none does). Main thread.
  bool inboxAlert() const { return inboxAlert_; }
  int inboxStation() const { return inboxStation_; }
  // Answer threads started and not yet ended (0 or 1 outside hand-overs).
  int AnswerThreadsRunning() const { return answerThreads_.load(); }

  // A service's way with its serial port: one missing at start or gone
  // later (a USB modem unplugged) is said once and opened again when it
  // appears, looked for every kPortRetryMs. Off: the port is opened at
  // start only, as the window program does.
  void KeepPortOpen(bool on) { keepPortOpen_ = on; }
  static constexpr uint32_t kPortRetryMs = 5000;

  // The steps of a tick and the thread bodies, which tests run directly.
  // The scan runs only while the line is free, the pause after a call is
  // over and the port is open.
  std::optional<OutgoingCall> FindCall();
  bool UpdateInboxAlert();
  void CallThread(const OutgoingCall& call);
  void AnswerThread();
  OutboxScan& outboxes() { return outboxes_; }
  CallPacing& pacing() { return pacing_; }
  // The program stops (after the link's StopStoring): a file coming in is
  // journalled with how far it got.
  void JournalStopped() { watch_.JournalStopped(); }

  // Set while a call is placed or a caller served.
  std::atomic<bool> lineBusy{false};
  // Cleared for the retry pause after a call.
  std::atomic<bool> callAllowed{true};

 private:
  void StartCallThread(OutgoingCall call);
  void ServeCaller();
  void PlaceCall(const OutgoingCall& call, const StationRecord& station);
  void SendOutbox(OutgoingCall call, const StationRecord& station, CallRecord& record);
  void SendOnAnswer(StationSnapshot table, int32_t index, const StationRecord& station, CallRecord& record);
  // Ends `record` with what the link and the watch know of the call
  // (connected at `connectedMs`), and appends it to the call history.
  void RecordCall(CallRecord& record, uint64_t connectedMs);
  bool RemoveDelivered(const char* path, SendResult& sent);
  // Dials the station's phone, then its other numbers (stations.opt) in
  // turn; true once one connects.
  bool DialStation(const StationRecord& station);
  // Notes how an outgoing call ended for the pause before the next call to
  // its station, and journals it (adding to the record what was decided).
  void PaceStation(CallRecord& record);
  void TakeModemFromAnswerThread();
  uint32_t PauseAfterConnectMs(const StationRecord& station);
  void LoggedIn(const StationRecord& station, uint32_t pausedMs, bool identified);
  // The line's pause after a call: the retry pause, or after a failed call
  // no more than it takes the modem to answer again.
  void EndCall(bool failed);
  void LogThenShow(const char* text);
  void LookAfterPort();
  void JournalInboxAlert(bool holding);
  // The journal line of a failed identification; returns its words.
  std::string JournalRefusal(bool calling, const StationRecord* station, const StationList* table);

  Configuration& config_;
  ModemLink& link_;
  FrontEnd& frontEnd_;
  // What the link tells of the call in hand (the link's listener).
  CallWatch watch_;
  PanelText panel_;
  StationPolicies policies_;
  // When each far station may be called again.
  CallPacing pacing_;
  OutboxScan outboxes_;
  InboxCheck inboxes_;
  // The far stations' state file and metrics.
  StatusKeeper status_;
  std::atomic<int> answerThreads_{0};
  bool inboxAlert_ = false;
  int inboxStation_ = 0;
  bool keepPortOpen_ = false;
  bool portMissingTold_ = false;
  // Logins whose last call went without the pause after CONNECT and had
  // its hello unanswered: they get the pause again until a call succeeds.
  // The call thread's alone.
  std::set<std::string> pauseAgain_;
};

}  // namespace brenko
