// The answer thread: keeps the modem in auto-answer and serves callers into
// their station's inbox, until a call of ours takes the modem over.
#include <cstdint>
#include <string>

#include "sched/scheduler.h"
#include "platform/field_text.h"

namespace brenko {

void Scheduler::ServeCaller() {
  ModemLink& link = link_;
  link.LogLine("Прием данных...");
  ShowStatus("Прием данных...");
  ShowStatus("Идентификация...");
  // The caller is resolved and served in one table, whatever the stations
  // dialog does meanwhile.
  StationSnapshot table = config_.stations.Snapshot();
  int32_t count = config_.UsableCount(*table);
  int32_t index = -1;
  if (link.VerifyCaller(table->data(), count, index) && index >= 0 && index < count) {
    StationRecord station = Terminated((*table)[index]);
    ShowStatus(station.name);
    frontEnd_.Journal(JournalLevel::Info, std::string("call from station ") + station.name);
    ShowStatus("Прием файлов...");
    // A station with no inbox (an empty text) is refused by ReceiveFiles.
    if (link.ReceiveAlongside(station.inboxDir)) SendOnAnswer(table, index, station);
    link.ReceiveFiles(station.inboxDir);
    ShowStatus("Прием файлов закончен");
  } else {
    ShowStatus("Идентификация не пройдена.");
    frontEnd_.Journal(JournalLevel::Warning, "a caller was refused: no station has its login and password");
    link.HangUp();
  }
}

// Both ways: what the outbox holds for the calling station goes out while
// its files come in, whatever our own dialing window for it says (the
// caller pays for the call). An empty or missing outbox sends only the end.
void Scheduler::SendOnAnswer(StationSnapshot table, int32_t index, const StationRecord& station) {
  OutgoingCall call{std::move(table), index, {}, {}};
  if (outboxes_.FindNextFile(call))
    SendOutbox(std::move(call), station);
  else
    link_.SendNoMoreFiles();
}

// Between waits, so the modem is the answer thread's: a device that has
// gone is let go; a missing one is looked for again after a pause.
// A port that failed at start is told at once, with the start's reason.
void Scheduler::LookAfterPort() {
  const std::string name = FieldText(config_.settings.portName);
  if (link_.portOpen && link_.port && link_.port->DeviceGone()) {
    link_.DetachPort();
    frontEnd_.Journal(JournalLevel::Error, "the serial port " + name + " is gone; waiting for it to come back");
    portMissingTold_ = true;
  }
  if (link_.portOpen) return;
  if (!portMissingTold_) {
    std::string why = link_.portTrouble.empty() ? "" : " (" + link_.portTrouble + ")";
    frontEnd_.Journal(JournalLevel::Error, "the serial port " + name + " cannot be opened" + why +
                                               "; trying again every " + std::to_string(kPortRetryMs / 1000) +
                                               " s");
    portMissingTold_ = true;
  }
  link_.clock().SleepMs(kPortRetryMs);
  if (lineBusy.load()) return;
  if (link_.OpenPort(name.c_str(), config_.settings.commConfig)) {
    frontEnd_.Journal(JournalLevel::Info, "the serial port " + name + " is open");
    portMissingTold_ = false;
  }
}

void Scheduler::AnswerThread() {
  ModemLink& link = link_;
  ShowStatus("Ждущий режим...");
  for (;;) {
    if (link.WaitForCall(&frontEnd_, config_.settings.answerRings)) {
      // A line already busy means the check timer started a call just as
      // this caller connected: serve the caller, then leave the modem to
      // that call, which waits for this thread to end.
      bool callStarted = lineBusy.exchange(true);
      ServeCaller();
      frontEnd_.CallEnded();
      if (callStarted) return;
      lineBusy.store(false);
      continue;
    }
    if (lineBusy.load()) return;  // a call is being placed
    if (keepPortOpen_) {
      LookAfterPort();
      continue;
    }
    // With no port WaitForCall fails at once; do not spin a processor.
    if (!link.portOpen) link.clock().SleepMs(1000);
  }
}

}  // namespace brenko
