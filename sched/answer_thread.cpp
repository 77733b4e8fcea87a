// The answer thread: keeps the modem in auto-answer and serves callers into
// their station's inbox, until a call of ours takes the modem over.
#include <algorithm>
#include <cstdint>

#include "app/app_state.h"
#include "app/status_log.h"
#include "link/modem_link.h"
#include "sched/station_texts.h"
#include "sched/threads.h"

namespace {

void ServeCaller(ModemLink& link) {
  link.LogLine("Прием данных...");
  ShowStatus("Прием данных...");
  ShowStatus("Идентификация...");
  // The caller is resolved and served in one table, whatever the stations
  // dialog does meanwhile.
  StationSnapshot table = app.stations.Snapshot();
  int32_t count = int32_t(std::clamp<int64_t>(app.settings.stationCount, 0, int64_t(table->size())));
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

}  // namespace

void AnswerThread(FrontEnd* window) {
  ModemLink& link = *app.link;
  ShowStatus("Ждущий режим...");
  for (;;) {
    if (link.WaitForCall(window, app.settings.answerRings)) {
      // A line already busy means the check timer started a call just as
      // this caller connected: serve the caller, then leave the modem to
      // that call, which waits for this thread to end.
      bool callStarted = app.lineBusy.exchange(1) != 0;
      ServeCaller(link);
      if (callStarted) return;
      app.lineBusy.store(0);
      continue;
    }
    if (app.lineBusy.load() != 0) return;  // a call is being placed
    // With no port WaitForCall fails at once; do not spin a processor.
    if (!link.portOpen) link.clock().SleepMs(1000);
  }
}
