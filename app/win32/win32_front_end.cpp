#include "app/win32/win32_front_end.h"

#include <windows.h>

#include <string>

#include "app/progress_text.h"
#include "app/win32/inbox_alert.h"
#include "app/win32/main_window.h"
#include "app/win32/status_panel.h"
#include "app/win32/transfer_display.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "app/win32/wide_text.h"
#include "sched/panel_text.h"

namespace brenko {

namespace {

// The link reports every block, several a second: the tip and the panel
// change at most once a second.
constexpr uint64_t kTransferShowPeriodMs = 1000;
// The first-version tip holds 63 characters.
constexpr size_t kTipLimit = 63;
// An entry that fits the panel alone, with its separator.
constexpr size_t kPanelEntryLimit = kStatusCapacity - 1 - 3;

}  // namespace

void Win32FrontEnd::StatusChanged(const char* panelText, const char*) {
  UpdateStatusPanel(panelText);
}

// A blocking send: the answer thread goes on once the window has handled it.
void Win32FrontEnd::CallerConnected() {
  if (ui.mainWindow) SendMessageA(ui.mainWindow, kCallerConnectedMessage, 0, 0);
}

void Win32FrontEnd::ErrorBox(const char* text, const char* caption, bool errorIcon) {
  MessageBoxW(ui.mainWindow, Wide(text).c_str(), Wide(caption).c_str(),
              MB_OK | (errorIcon ? MB_ICONERROR : 0));
}

void Win32FrontEnd::UnownedErrorBox(const char* text, const char* caption) {
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_OK);
}

// The check timer runs on the main thread, so the timer and the icon are
// changed here directly.
void Win32FrontEnd::InboxAlertChanged(bool on, int) {
  if (on)
    StartBlinking();
  else
    StopBlinking();
}

// A worker's thread: the texts are handed over, never shown from here.
void Win32FrontEnd::TransferProgressed(const TransferProgress& progress) {
  uint64_t now = clock_.TickMs();
  {
    std::lock_guard<std::mutex> lock(pacing_);
    if (shownInCall_ && now - shownAtMs_ < kTransferShowPeriodMs) return;
    shownInCall_ = true;
    shownAtMs_ = now;
  }
  ShowTransfer(ProgressText(progress, std::string(kTrayTip) + " - ", kTipLimit),
               ProgressText(progress, "", kPanelEntryLimit));
}

void Win32FrontEnd::CallEnded() {
  {
    std::lock_guard<std::mutex> lock(pacing_);
    shownInCall_ = false;
  }
  EndTransfer();
}

}  // namespace brenko
