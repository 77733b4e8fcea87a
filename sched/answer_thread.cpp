// The answer thread: keeps the modem in auto-answer and serves callers into
// their station's inbox, until a call of ours takes the modem over.
#include <cstdint>
#include <string>

#include "sched/journal_text.h"
#include "sched/scheduler.h"
#include "platform/field_text.h"

namespace brenko {

namespace {

// The first station with `login`, as the identification finds it; empty
// when none has it.
std::string NameOfLogin(const StationList& table, const std::string& login) {
  if (login.empty()) return {};
  for (const StationRecord& r : table)
    if (FieldText(r.login) == login) return FieldText(r.name);
  return {};
}

}  // namespace

void Scheduler::ServeCaller(LineState& line) {
  ModemLink& link = line.link;
  link.LogLine("Прием данных...");
  ShowStatus("Прием данных...");
  ShowStatus("Идентификация...");
  // The caller is resolved and served in one table, whatever the stations
  // dialog does meanwhile.
  StationSnapshot table = config_.stations.Snapshot();
  int32_t count = config_.UsableCount(*table);
  int32_t index = -1;
  CallRecord record;
  record.outgoing = false;
  record.start = link.clock().Now();
  const uint64_t connectedMs = link.clock().TickMs();
  line.watch.StartCall();
  if (link.VerifyCaller(table->data(), count, index) && index >= 0 && index < count) {
    const std::string login = FieldText((*table)[index].login);
    const std::unique_ptr<StationClaim> claim = claims_->TryClaim(login);
    // A call of this line's own, waiting for this caller's end to dial,
    // holds the station: the caller is served first, as with one line.
    const bool ownCall = line.Holds(login);
    if (!claim && !ownCall) return TellBusy(line, Terminated((*table)[index]), record, connectedMs);
    ServeStation(line, table, index, record);
  } else {
    ShowStatus("Идентификация не пройдена.");
    record.result = "refused";
    record.cause = JournalRefusal(line, false, nullptr, table.get());
    record.station = NameOfLogin(*table, line.watch.refusedLogin());
    link.HangUp();
  }
  RecordCall(line, record, connectedMs);
}

void Scheduler::ServeStation(LineState& line, StationSnapshot table, int32_t index, CallRecord& record) {
  ModemLink& link = line.link;
  StationRecord station = Terminated((*table)[index]);
  line.watch.StartCall(station.name, station.inboxDir);
  record.station = station.name;
  record.protocol = link.extended() ? "extended" : "basic";
  record.secure = link.secured();
  ShowStatus(station.name);
  frontEnd_.Journal(JournalLevel::Info, OnLine(line, std::string("call from station ") + station.name));
  ShowStatus("Прием файлов...");
  // A station with no inbox (an empty text) is refused by ReceiveFiles.
  if (link.ReceiveAlongside(station.inboxDir)) SendOnAnswer(line, table, index, station, record);
  // Why, the file's own report tells (RecordCall).
  if (!link.ReceiveFiles(station.inboxDir) && record.result == "done") record.result = "broke off";
  ShowStatus("Прием файлов закончен");
}

// The caller's station is in a call already, on another line or host: the
// call ends before anything is stored or sent. The caller sees a call that
// broke off, which it tries again soon, whether it is one of ours (a failed
// call, paced, never a refusal that stops its calls) or a plain station.
void Scheduler::TellBusy(LineState& line, const StationRecord& station, CallRecord& record, uint64_t connectedMs) {
  const std::string trouble = claims_->trouble();
  record.station = station.name;
  record.result = "busy";
  record.cause = "station " + std::string(station.name) +
                 (trouble.empty() ? " is in a call on another line or host" : " cannot be claimed (" + trouble + ")") +
                 "; its call was ended, it calls again";
  ShowStatus("Станция занята");
  frontEnd_.Journal(trouble.empty() ? JournalLevel::Info : JournalLevel::Error,
                    OnLine(line, "call from " + record.cause));
  line.link.HangUp();
  RecordCall(line, record, connectedMs);
}

// The true cause as the link told it; the callers' station is found by the
// login it sent. A link that told none leaves the old plain words.
std::string Scheduler::JournalRefusal(LineState& line, bool calling, const StationRecord* station, const StationList* table) {
  const std::optional<Refusal> why = line.watch.refusal();
  if (calling) {
    const std::string text = why ? RefusalText(*why, true, station->name, {})
                                 : std::string("station ") + station->name + " did not accept our login and password";
    frontEnd_.Journal(JournalLevel::Error, text);
    return text;
  }
  if (!why) {
    const std::string text = "a caller was refused: no station has its login and password";
    frontEnd_.Journal(JournalLevel::Warning, text);
    return text;
  }
  const std::string login = line.watch.refusedLogin();
  const std::string text = RefusalText(*why, false, table ? NameOfLogin(*table, login) : std::string(), login);
  frontEnd_.Journal(JournalLevel::Warning, text);
  return text;
}

// Both ways: what the outbox holds for the calling station goes out while
// its files come in, whatever our own dialing window for it says (the
// caller pays for the call). An empty or missing outbox sends only the end.
void Scheduler::SendOnAnswer(LineState& line, StationSnapshot table, int32_t index, const StationRecord& station,
                             CallRecord& record) {
  OutgoingCall call{std::move(table), index, {}, {}};
  if (outboxes_.FindNextFile(call))
    SendOutbox(line, std::move(call), station, record);
  else
    line.link.SendNoMoreFiles();
}

// Between waits, so the modem is the answer thread's: a device that has
// gone is let go; a missing one is looked for again after a pause.
// A port that failed at start is told at once, with the start's reason.
void Scheduler::LookAfterPort(LineState& line) {
  const std::string name = line.port.empty() ? FieldText(config_.settings.portName) : line.port;
  if (line.link.portOpen && line.link.port && line.link.port->DeviceGone()) {
    std::string why = line.link.port->WhyGone();
    line.link.DetachPort();
    frontEnd_.Journal(JournalLevel::Error, "the serial port " + name + " is gone" + (why.empty() ? "" : " (" + why + ")") +
                                               "; waiting for it to come back");
    line.portMissingTold = true;
  }
  if (line.link.portOpen) return;
  if (!line.portMissingTold) {
    std::string why = line.link.portTrouble.empty() ? "" : " (" + line.link.portTrouble + ")";
    frontEnd_.Journal(JournalLevel::Error, "the serial port " + name + " cannot be opened" + why +
                                               "; trying again every " + std::to_string(kPortRetryMs / 1000) +
                                               " s");
    line.portMissingTold = true;
  }
  line.link.clock().SleepMs(kPortRetryMs);
  if (line.lineBusy.load()) return;
  if (line.link.OpenPort(name.c_str(), config_.settings.commConfig)) {
    frontEnd_.Journal(JournalLevel::Info, "the serial port " + name + " is open");
    line.portMissingTold = false;
  }
}

void Scheduler::AnswerThread(LineState& line) {
  ModemLink& link = line.link;
  ShowStatus("Ждущий режим...");
  for (;;) {
    if (link.WaitForCall(&frontEnd_, config_.settings.answerRings)) {
      // A line already busy means the check timer started a call just as
      // this caller connected: serve the caller, then leave the modem to
      // that call, which waits for this thread to end.
      bool callStarted = line.lineBusy.exchange(true);
      ServeCaller(line);
      frontEnd_.CallEnded();
      if (callStarted) return;
      line.lineBusy.store(false);
      continue;
    }
    if (line.lineBusy.load()) return;  // a call is being placed
    if (keepPortOpen_) {
      LookAfterPort(line);
      continue;
    }
    // With no port WaitForCall fails at once; do not spin a processor.
    if (!link.portOpen) link.clock().SleepMs(1000);
  }
}

}  // namespace brenko
