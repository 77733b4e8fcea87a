// The scheduler: the check timer's work (the outbox scan, which may start a
// call on each free line, then the inbox alert), each line's call and
// answer threads, and what they share. The shell builds one and keeps it
// until the process ends: its worker threads are detached and use it to
// the last. Line 1 is the link it is built with; AddLine adds the others
// before the threads start. The members without a line are line 1's.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "link/modem_link.h"
#include "sched/call_pacing.h"
#include "sched/call_record.h"
#include "sched/call_watch.h"
#include "sched/front_end.h"
#include "sched/inbox_check.h"
#include "sched/line_state.h"
#include "sched/outbox_scan.h"
#include "sched/panel_text.h"
#include "sched/station_claims.h"
#include "sched/station_policies.h"
#include "sched/status_keeper.h"
#include "sched/tcp_listener.h"

namespace brenko {

class Scheduler {
 public:
  Scheduler(Configuration& config, ModemLink& link, FrontEnd& frontEnd);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // One more line on `link`, opened on `port` (lines.opt), doing `use`.
  // Before any thread starts.
  void AddLine(ModemLink& link, const std::string& port, LineUse use);
  // Where the stations' claims are kept (none given: in this process).
  void UseClaims(StationClaims& claims) { claims_ = &claims; }

  // One tick of the check timer: the outbox scan for each free line that
  // dials, which may start a call there, then the inbox alert and the
  // stations' state (whatever the scan did, also during calls).
  void OnCheckTimer();
  // Starts a new answer thread (detached) on every line that answers.
  void StartAnswerThread();
  // Takes calls over TCP where program.opt's tcpListen says (none: nowhere).
  void StartTcpListener();

  // Adds an entry to the status panel. Any thread.
  void ShowStatus(const char* text) { panel_.Show(text); }
  void CurrentStatus(char out[kStatusCapacity]) { panel_.Current(out); }

  // What the last check found: whether an inbox holds files, and whose
  // (the station count when none does). Main thread.
  bool inboxAlert() const { return inboxAlert_; }
  int inboxStation() const { return inboxStation_; }
  // Line 1's answer threads started and not yet ended (0 or 1 outside
  // hand-overs).
  int AnswerThreadsRunning() const { return lines_.front()->answerThreads.load(); }

  // A service's way with its serial port: one missing at start or gone
  // later (a USB modem unplugged) is said once and opened again when it
  // appears, looked for every kPortRetryMs. Off: the port is opened at
  // start only, as the window program does.
  void KeepPortOpen(bool on) { keepPortOpen_ = on; }
  static constexpr uint32_t kPortRetryMs = 5000;

  // The steps of a tick and the thread bodies, which tests run directly.
  // The scan runs only while the line is free and the pause after a call
  // is over; with the port closed it takes only stations called over TCP
  // alone.
  std::optional<OutgoingCall> FindCall() { return FindCall(*lines_.front()); }
  std::optional<OutgoingCall> FindCall(LineState& line);
  bool UpdateInboxAlert();
  void CallThread(const OutgoingCall& call) { CallThread(*lines_.front(), call); }
  void CallThread(LineState& line, const OutgoingCall& call);
  void AnswerThread() { AnswerThread(*lines_.front()); }
  void AnswerThread(LineState& line);
  LineState& line(size_t i) { return *lines_.at(i); }
  size_t lineCount() const { return lines_.size(); }
  bool AnyLineBusy() const {
    for (const auto& line : lines_)
      if (line->lineBusy.load()) return true;
    return false;
  }
  OutboxScan& outboxes() { return outboxes_; }
  CallPacing& pacing() { return pacing_; }
  // The program stops (after the link's StopStoring): a file coming in is
  // journalled with how far it got.
  void JournalStopped() {
    for (auto& line : lines_) line->watch.JournalStopped();
  }

 private:
  void StartAnswerThread(LineState& line);
  void StartCallThread(LineState& line, OutgoingCall call);
  void ServeCaller(LineState& line);
  // Serves the identified caller at `index` under its station's claim.
  void ServeStation(LineState& line, StationSnapshot table, int32_t index, CallRecord& record);
  void PlaceCall(LineState& line, const OutgoingCall& call, const StationRecord& station);
  void SendOutbox(LineState& line, OutgoingCall call, const StationRecord& station, CallRecord& record);
  void SendOnAnswer(LineState& line, StationSnapshot table, int32_t index, const StationRecord& station,
                    CallRecord& record);
  // Ends `record` with what the link and the watch know of the call
  // (connected at `connectedMs`), and appends it to the call history.
  void RecordCall(LineState& line, CallRecord& record, uint64_t connectedMs);
  // Appends the ended call to the call history and the stations' state.
  // Any thread.
  void KeepCallRecord(const CallRecord& record);
  bool RemoveDelivered(LineState& line, const char* path, SendResult& sent);
  // Dials the station's phone, then its other numbers (stations.opt) in
  // turn; true once one connects.
  bool DialStation(LineState& line, const StationRecord& station);
  // Whether every number of the station (its phone, stations.opt's others)
  // is a tcp: one, so that a line with no modem may call it.
  bool CalledOverTcpAlone(const StationRecord& station);
  bool SecureCallPossible(LineState& line, const StationRecord& station);
  // Notes how an outgoing call ended for the pause before the next call to
  // its station, and journals it (adding to the record what was decided).
  void PaceStation(LineState& line, CallRecord& record);
  void TakeModemFromAnswerThread(LineState& line);
  void GiveWayToCaller(LineState& line, const StationRecord& station);
  uint32_t PauseAfterConnectMs(LineState& line, const StationRecord& station);
  void LoggedIn(LineState& line, const StationRecord& station, uint32_t pausedMs, bool identified);
  // The line's pause after a call: the retry pause, or after a failed call
  // no more than it takes the modem to answer again.
  void EndCall(LineState& line, bool failed);
  void LogThenShow(LineState& line, const char* text);
  // The station is in a call on another host (or its lock cannot be had):
  // the scan lets it be a short while; a caller is told it is busy.
  void PassOver(const StationRecord& station);
  void TellBusy(LineState& line, const StationRecord& station, CallRecord& record, uint64_t connectedMs);
  // Whether one of this process's lines holds the station's claim.
  bool HeldHere(const std::string& login) const;
  // Whether one of them holds it for a call over TCP, which only sends.
  bool SendingOverTcpTo(const std::string& login) const;
  void LookAfterPort(LineState& line);
  void JournalInboxAlert(bool holding);
  // The journal line of a failed identification; returns its words.
  std::string JournalRefusal(LineState& line, bool calling, const StationRecord* station, const StationList* table);
  // "calling station A" as the journal says it; with several lines, the
  // line is named.
  std::string OnLine(const LineState& line, const std::string& text) const;

  Configuration& config_;
  FrontEnd& frontEnd_;
  // Line 1 first; added to before the threads start, never after.
  std::vector<std::unique_ptr<LineState>> lines_;

 public:
  // Line 1's: set while a call is placed or a caller served, cleared for
  // the retry pause after a call.
  std::atomic<bool>& lineBusy;
  std::atomic<bool>& callAllowed;

 private:
  PanelText panel_;
  StationPolicies policies_;
  // When each far station may be called again.
  CallPacing pacing_;
  OutboxScan outboxes_;
  InboxCheck inboxes_;
  // The far stations' state file and metrics.
  StatusKeeper status_;
  StationClaims ownClaims_;
  StationClaims* claims_ = &ownClaims_;
  bool inboxAlert_ = false;
  int inboxStation_ = 0;
  bool keepPortOpen_ = false;
  // Logins whose last call went without the pause after CONNECT and had
  // its hello unanswered: they get the pause again until a call succeeds.
  std::mutex pauseAgainMutex_;
  std::set<std::string> pauseAgain_;
  std::unique_ptr<TcpListener> tcpListener_;
};

}  // namespace brenko
