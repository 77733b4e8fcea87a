// One outgoing call: take the modem from the answer thread, dial, identify,
// send the station's outbox file by file, hang up, hand the modem back to a
// new answer thread and hold further calls back for the retry pause.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "app/app_state.h"
#include "app/status_log.h"
#include "link/modem_link.h"
#include "platform/files.h"
#include "sched/outbox_scan.h"
#include "sched/station_texts.h"
#include "sched/threads.h"

namespace {

void LogThenShow(ModemLink& link, const char* text) {
  link.LogLine(text);
  ShowStatus(text);
}

// Dial stops a WaitForCall, but a caller that connected just as this call
// began is being served by the answer thread; the modem is ours only once
// that thread has ended. `waiting` is cleared again on every look, since a
// WaitForCall still in its set-up commands sets it once more.
void TakeModemFromAnswerThread(ModemLink& link) {
  while (AnswerThreadsRunning() > 0) {
    link.waiting.store(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Deletes a delivered file, unless the path now leads to another file or
// to other content than was sent (a writer still at work, a new version
// moved in): that stays for a later call. A file that stays would be found
// again at once and sent for ever in this one call.
bool RemoveDelivered(ModemLink& link, const char* path) {
  switch (DeleteIfUnchanged(path, link.sentFile)) {
    case Removal::Deleted:
    case Removal::Missing: return true;
    case Removal::Changed:
      link.LogLine((std::string("Файл изменен во время передачи, не удален: ") + path).c_str());
      return false;
    case Removal::Failed: break;
  }
  link.LogLine((std::string("Файл передан, но не удален: ") + path).c_str());
  return false;
}

void SendOutbox(ModemLink& link) {
  LogThenShow(link, "Прередача файлов...");
  for (;;) {
    bool sent = link.SendFile(app.outgoingPath, app.outgoingName);
    if (!sent && !link.headerRefused) {
      LogThenShow(link, "Файл передан неудачно");
      return;  // the file stays; no end-of-files frame
    }
    // A refused file stays too, passed over from now on; the line is still
    // up for the files behind it.
    bool removed = true;
    if (sent) {
      removed = RemoveDelivered(link, app.outgoingPath);
      LogThenShow(link, "Файл передан успешно");
    } else {
      ShowStatus("Файл не принят станцией");
      RememberRefused(app.outgoingPath);
    }
    if (!removed || !FindOutgoingFile(true)) {
      link.SendNoMoreFiles();
      link.LogLine("Больше нет");
      return;
    }
  }
}

void PlaceCall(ModemLink& link, const StationRecord& station) {
  link.LogLine("Набор номера...");
  ShowStatus(app.outgoingPath);
  TakeModemFromAnswerThread(link);
  if (!link.Dial(station.phone, app.settings.dialAttempts, app.frontEnd, app.settings.toneDial)) {
    LogThenShow(link, "Ошибка соединения");
    return;  // nothing to hang up
  }
  link.clock().SleepMs(2000);
  LogThenShow(link, "Идентификация...");
  if (link.Login(station.login, station.password)) {
    SendOutbox(link);
  } else {
    ShowStatus("Идентификация не пройдена.");
    link.LogLine("Идентификация не пройдена.");
  }
  link.HangUp();
}

uint32_t RetryPauseMs() {
  int64_t ms = int64_t(app.settings.retryPause) * 1000;
  return uint32_t(std::clamp<int64_t>(ms, 0, UINT32_MAX));
}

// Every outcome ends here. callAllowed drops before lineBusy, so a check
// tick between the two never sees a free line with the pause not begun.
void EndCall(ModemLink& link) {
  app.callAllowed.store(0);
  app.lineBusy.store(0);
  StartAnswerThread(app.frontEnd);
  link.clock().SleepMs(RetryPauseMs());
  app.callAllowed.store(1);
}

}  // namespace

void CallThread() {
  ModemLink& link = *app.link;
  // Our own copy of the record from the table the scan used: a station
  // deleted or edited meanwhile never changes whom this call talks to.
  const StationList* table = app.callTable.get();
  if (table && app.callStation >= 0 && app.callStation < int(table->size()))
    PlaceCall(link, Terminated((*table)[app.callStation]));
  EndCall(link);
}
