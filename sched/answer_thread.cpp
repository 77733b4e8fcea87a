// The answer thread: keeps the modem in auto-answer and serves callers into
// their station's inbox, until a call of ours takes the modem over.
#include <cstdint>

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
    ShowStatus("Прием файлов...");
    // A station with no inbox (an empty text) is refused by ReceiveFiles.
    link.ReceiveFiles(station.inboxDir);
    ShowStatus("Прием файлов закончен");
  } else {
    ShowStatus("Идентификация не пройдена.");
    link.HangUp();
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
      bool callStarted = lineBusy.exchange(1) != 0;
      ServeCaller();
      frontEnd_.CallEnded();
      if (callStarted) return;
      lineBusy.store(0);
      continue;
    }
    if (lineBusy.load() != 0) return;  // a call is being placed
    // With no port WaitForCall fails at once; do not spin a processor.
    if (!link.portOpen) link.clock().SleepMs(1000);
  }
}

}  // namespace brenko
