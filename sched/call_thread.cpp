// One outgoing call: take the modem from the answer thread, dial, identify,
// send the station's outbox file by file (and, both ways, take in what the
// far station has for us meanwhile), hang up, hand the modem back to a
// new answer thread and hold further calls back for the retry pause.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/files.h"
#include "sched/call_history.h"
#include "sched/journal_text.h"
#include "sched/scheduler.h"
#include "platform/field_text.h"

namespace brenko {

void Scheduler::LogThenShow(LineState& line, const char* text) {
  line.link.LogLine(text);
  ShowStatus(text);
}

// Dial stops a WaitForCall, but a caller that connected just as this call
// began is being served by the answer thread; the modem is ours only once
// that thread has ended. `waiting` is cleared again on every look, since a
// WaitForCall still in its set-up commands sets it once more.
void Scheduler::TakeModemFromAnswerThread(LineState& line) {
  while (line.answerThreads.load() > 0) {
    line.link.waiting.store(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Deletes a delivered file, unless someone opened it for writing since it
// was read, or the path now leads to another file or to other content than
// was sent (a writer still at work, a new version moved in): that stays for
// a later call. A file that stays would be found again at once and sent for
// ever in this one call.
bool Scheduler::RemoveDelivered(LineState& line, const char* path, SendResult& sent) {
  const Removal removal =
      sent.held ? sent.held->DeleteDelivered(path, sent.file) : DeleteIfUnchanged(path, sent.file);
  sent.held.reset();
  switch (removal) {
    case Removal::Deleted:
    case Removal::Missing: return true;
    case Removal::Changed:
      line.link.LogLine((std::string("Файл изменен во время передачи, не удален: ") + path).c_str());
      return false;
    case Removal::Failed: break;
  }
  line.link.LogLine((std::string("Файл передан, но не удален: ") + path).c_str());
  return false;
}

// The pause after CONNECT is for an answerer that speaks only the plain
// protocol: its auto-answer reads up to 100 bytes after its own CONNECT
// and would take in the start of a hello sent at once. Under a login whose
// calls must be secure no such station can be served (it is refused at the
// login, pause or not); one whose calls have agreed the extended protocol
// has shown it is ours; and ours keeps what comes behind its CONNECT.
uint32_t Scheduler::PauseAfterConnectMs(LineState& line, const StationRecord& station) {
  constexpr uint32_t kPauseMs = 2000;
  if (line.link.overTcp()) return 0;  // no modem on the line
  CallPolicies* policies = line.link.offer.policies;
  if (!policies || !line.link.offer.extended) return kPauseMs;
  {
    std::lock_guard<std::mutex> lock(pauseAgainMutex_);
    if (pauseAgain_.count(station.login)) return kPauseMs;
  }
  const CallPolicy policy = policies->For(station.login);
  const bool mustBeOurs = line.link.offer.secure && policy.require;
  return mustBeOurs || policy.knownOurs ? 0 : kPauseMs;
}

// A station replaced since by one that speaks only the plain protocol
// swallows the unpaused hello and leaves it unanswered: the next call
// pauses, and the refusal then says why (or, where the plain protocol is
// still taken, the call agrees it and the link forgets the station was
// ours).
void Scheduler::LoggedIn(LineState& line, const StationRecord& station, uint32_t pausedMs, bool identified) {
  std::lock_guard<std::mutex> lock(pauseAgainMutex_);
  if (identified)
    pauseAgain_.erase(station.login);
  else if (pausedMs == 0 && line.watch.refusal() == Refusal::NoReply)
    pauseAgain_.insert(station.login);
}

// The link may ask for the next file before the one in hand is answered:
// the look-ahead decides it as the outbox scan always does (in outbox
// order, refused and in-use files passed over), only earlier, and the files
// it named are sent in that order. Once it finds none the call's files are
// all named (the link may have told the far side): a file that comes into
// the outbox after that waits for the next call.
void Scheduler::SendOutbox(LineState& line, OutgoingCall call, const StationRecord& station, CallRecord& record) {
  LogThenShow(line, "Прередача файлов...");
  const std::string to = std::string(" to station ") + station.name;
  std::deque<OutgoingCall> ahead;
  std::set<std::string> taken{call.path};  // the file in hand and those ahead
  bool allNamed = false;
  line.link.LookAhead([&](std::string& path, std::string& name) {
    OutgoingCall next = call;
    if (allNamed || !outboxes_.FindNextFile(next, taken)) {
      allNamed = true;
      return false;
    }
    taken.insert(next.path);
    path = next.path;
    name = next.name;
    ahead.push_back(std::move(next));
    return true;
  });
  struct EndLookAhead {
    ModemLink& link;
    ~EndLookAhead() { link.LookAhead({}); }
  } endLookAhead{line.link};
  const auto findNextFile = [&] {
    taken.erase(call.path);
    if (ahead.empty()) {
      if (allNamed || !outboxes_.FindNextFile(call, taken)) return false;
    } else {
      call = std::move(ahead.front());
      ahead.pop_front();
    }
    taken.insert(call.path);
    return true;
  };
  for (;;) {
    SendResult result = line.link.Send(call.path.c_str(), call.name.c_str());
    const bool sent = result.outcome == Sent::Delivered;
    // A writer waiting for a file that did not go waits no longer.
    if (!sent) result.held.reset();
    // A writer took the file up since the scan: nothing went on the line,
    // and the files behind it may still go (the look passes it over).
    if (result.outcome == Sent::InUse) {
      if (findNextFile()) continue;
      line.link.SendNoMoreFiles();
      line.link.LogLine("Больше нет");
      return;
    }
    if (result.outcome == Sent::BrokeOff) {
      LogThenShow(line, "Файл передан неудачно");
      const std::string why = "sending " + call.name + to + " broke off; it goes on from there at the next call";
      frontEnd_.Journal(JournalLevel::Warning, why);
      record.result = "broke off";
      record.cause = why;
      return;  // the file stays; no end-of-files frame
    }
    // A refused file stays too, passed over from now on; the line is still
    // up for the files behind it.
    bool removed = true;
    if (sent) {
      ++record.filesSent;
      record.bytesSent += result.file.size;
      removed = RemoveDelivered(line, call.path.c_str(), result);
      LogThenShow(line, "Файл передан успешно");
      frontEnd_.Journal(JournalLevel::Info, "sent " + call.name + " (" +
                                                std::to_string(result.file.size) + " bytes)" + to);
    } else {
      ShowStatus("Файл не принят станцией");
      outboxes_.RememberRefused(call.path.c_str());
      frontEnd_.Journal(JournalLevel::Warning, "station " + std::string(station.name) + " refused " +
                                                   call.name + "; it stays in the outbox until it changes");
    }
    if (!removed || !findNextFile()) {
      line.link.SendNoMoreFiles();
      line.link.LogLine("Больше нет");
      return;
    }
  }
}

// A caller rang the modem as this line took it to dial, or while it
// dialled: the caller is answered first (it may be the very station, whose
// files then go both ways in its call). The call was not made, or its try
// failed only because the two crossed: no failure is counted, the station
// keeps its place, and the scan finds what is left once the line is free.
void Scheduler::GiveWayToCaller(LineState& line, const StationRecord& station) {
  LogThenShow(line, "Входящий вызов");
  frontEnd_.Journal(JournalLevel::Info, OnLine(line, std::string("a call came in as station ") + station.name +
                                                         " was to be called: it is answered first"));
}

// The scan's file may have gone out meanwhile, with a caller this line
// served as the call began (it may have been the station itself): the
// outbox is looked at again once the modem is this call's.
void Scheduler::PlaceCall(LineState& line, const OutgoingCall& found, const StationRecord& station) {
  TakeModemFromAnswerThread(line);
  OutgoingCall call = found;
  if (!PathExists(call.path.c_str()) && !outboxes_.FindNextFile(call)) return;
  line.link.LogLine("Набор номера...");
  ShowStatus(call.path.c_str());
  frontEnd_.Journal(JournalLevel::Info, OnLine(line, std::string("calling station ") + station.name + " at " + station.phone));
  CallRecord record;
  record.start = line.link.clock().Now();
  record.station = station.name;
  line.watch.StartCall(station.name, station.inboxDir);
  const bool connected = DialStation(line, station);
  if (!connected && line.link.callerWaiting()) {
    GiveWayToCaller(line, station);
    return;
  }
  if (!connected) {
    LogThenShow(line, "Ошибка соединения");
    record.result = "no connection";
    record.cause = DialResultText(line.watch.lastDialResult());
    frontEnd_.Journal(JournalLevel::Error, std::string("no connection with station ") + station.name + ": " +
                                               record.cause + "; the file waits for a later try");
    record.end = line.link.clock().Now();
    RecordCall(line, record, 0);
    return;  // nothing to hang up
  }
  const uint64_t connectedMs = line.link.clock().TickMs();
  const uint32_t pausedMs = PauseAfterConnectMs(line, station);
  if (pausedMs) line.link.clock().SleepMs(pausedMs);
  LogThenShow(line, "Идентификация...");
  const bool identified = line.link.Login(station.login, station.password);
  LoggedIn(line, station, pausedMs, identified);
  if (identified) {
    record.protocol = line.link.extended() ? "extended" : "basic";
    record.secure = line.link.secured();
    // Both ways, the far station's files for us come in while ours go.
    const bool bothWays = line.link.ReceiveAlongside(station.inboxDir);
    SendOutbox(line, call, station, record);
    if (bothWays) {
      ShowStatus("Прием файлов...");
      line.link.ReceiveFiles(station.inboxDir);
      ShowStatus("Прием файлов закончен");
    }
  } else {
    ShowStatus("Идентификация не пройдена.");
    line.link.LogLine("Идентификация не пройдена.");
    record.result = "refused";
    record.cause = JournalRefusal(line, true, &station, nullptr);
  }
  line.link.HangUp();
  RecordCall(line, record, connectedMs);
}

void Scheduler::RecordCall(LineState& line, CallRecord& record, uint64_t connectedMs) {
  record.line = line.number;
  if (connectedMs) record.lineMs = line.link.clock().TickMs() - connectedMs;
  if (record.end.year == 0) record.end = line.link.clock().Now();
  int files = 0;
  int64_t bytes = 0;
  std::string trouble;
  line.watch.Received(files, bytes, trouble);
  AddReceived(record, files, bytes, trouble);
  if (record.outgoing) PaceStation(line, record);
  KeepCallRecord(record);
}

void Scheduler::KeepCallRecord(const CallRecord& record) {
  if (!AppendCallRecord(config_.programDir, record))
    frontEnd_.Journal(JournalLevel::Error, std::string("the call history ") +
                                               JoinPath(config_.programDir, kCallHistoryFileName) +
                                               " cannot be written");
  status_.CallEnded(record);
}

namespace {

// After a failed call the pause is its station's (sched/call_pacing.h): the
// line waits only while the modem is set to answer again.
constexpr int64_t kLinePauseAfterFailureMs = 5000;

uint32_t RetryPauseMs(const SettingsBlock& settings, bool failed) {
  int64_t ms = int64_t(settings.retryPause) * 1000;
  if (failed) ms = std::min(ms, kLinePauseAfterFailureMs);
  return uint32_t(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

}  // namespace

// Every outcome ends here. callAllowed drops before lineBusy, so a check
// tick between the two never sees a free line with the pause not begun.
void Scheduler::EndCall(LineState& line, bool failed) {
  frontEnd_.CallEnded();
  line.callAllowed.store(false);
  line.lineBusy.store(false);
  if (line.use.answer) StartAnswerThread(line);
  line.link.clock().SleepMs(RetryPauseMs(config_.settings, failed));
  line.callAllowed.store(true);
}

void Scheduler::CallThread(LineState& line, const OutgoingCall& call) {
  // Our own copy of the record from the table the scan used: a station
  // deleted or edited meanwhile never changes whom this call talks to.
  const StationList* table = call.table.get();
  bool failed = false;
  if (table && call.station >= 0 && call.station < int(table->size())) {
    const StationRecord station = Terminated((*table)[call.station]);
    PlaceCall(line, call, station);
    failed = pacing_.LastCallFailed(station.name);
  }
  // Hung up: another line may take the station now, while this one waits.
  line.LetGo();
  EndCall(line, failed);
}

}  // namespace brenko
