/*
 * Steps the tray icon through its frames on a main-window timer and opens a station's inbox in the
 * shell; ui.trayFrame holds the frame between ticks.
 */
#include "app/win32/inbox_alert.h"

#include <shellapi.h>

#include <cstring>

#include "app/program.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "res/resource_ids.h"

namespace brenko {

void StartBlinking() { SetTimer(ui.mainWindow, kBlinkTimer, kBlinkPeriodMs, nullptr); }

void StopBlinking() {
  KillTimer(ui.mainWindow, kBlinkTimer);
  SetTrayPicture(IDI_MAIN);
}

void BlinkStep() {
  if (++ui.trayFrame > IDI_BLINK_LAST) ui.trayFrame = IDI_BLINK_FIRST;
  SetTrayPicture(ui.trayFrame);
}

void OpenInbox(const Configuration& config, int index) {
  // The index check and the record read use one snapshot, so both see the same table.
  StationSnapshot table = config.stations.Snapshot();
  if (index < 0 || index >= config.UsableCount(*table)) return;
  const StationRecord& station = (*table)[index];
  // The extra byte ends a text that fills the whole field.
  char dir[sizeof station.inboxDir + 1] = {};
  std::memcpy(dir, station.inboxDir, sizeof station.inboxDir);
  // A station without an inbox text has no inbox: never the current
  // drive's root.
  if (dir[0] == 0) return;
  ShellExecuteA(ui.mainWindow, "open", dir, nullptr, nullptr, SW_RESTORE);
}

}  // namespace brenko
