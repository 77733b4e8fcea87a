// The status panel. A worker thread never waits for the main thread here:
// it adds its entry while holding the status lock, and the main thread may
// at that moment be waiting for the same lock to add one of its own, so a
// blocking send would hang both. The worker posts a request instead and
// the main thread shows the panel's text as it is when the request arrives,
// which always includes the latest entry. One request at a time is enough
// for that, so a busy worker never floods the main thread's queue.
#include "app/win32/status_panel.h"

#include <atomic>
#include <cstring>
#include <string>

#include "app/program.h"
#include "app/win32/main_window.h"
#include "app/win32/panel_fit.h"
#include "app/win32/transfer_display.h"
#include "app/win32/ui_state.h"
#include "app/win32/wide_text.h"

namespace brenko {

namespace {

std::atomic<bool> refreshPending{false};

// The panel's text as the scheduler keeps it, with the file on the line as
// its newest entry while there is one; as many old entries left out as the
// newest needs to be seen.
void ShowPanelText(const char* panelText) {
  char shown[kStatusCapacity];
  std::string transfer = TransferPanelEntry();
  if (transfer.empty()) {
    std::strncpy(shown, panelText, sizeof shown - 1);
    shown[sizeof shown - 1] = 0;
  } else {
    ComposeStatus(panelText, transfer.c_str(), shown);
  }
  SetWindowTextW(ui.statusPanel, NewestEntriesThatFit(ui.statusPanel, Wide(shown)).c_str());
}

}  // namespace

HWND CreateStatusPanel(HWND parent, HINSTANCE instance) {
  // A plain static takes no mouse clicks: they reach the main window. A
  // Unicode window, so that its text reads right on any code page.
  return CreateWindowExW(0, L"Static", L"", WS_VISIBLE | WS_CHILD | SS_LEFT, 55, 25, 235, 100,
                         parent, nullptr, instance, nullptr);
}

void UpdateStatusPanel(const char* panelText) {
  if (!ui.statusPanel) return;
  if (GetWindowThreadProcessId(ui.statusPanel, nullptr) == GetCurrentThreadId())
    ShowPanelText(panelText);
  else if (!refreshPending.exchange(true) &&
           !PostMessageA(ui.mainWindow, kPanelChangedMessage, 0, 0))
    refreshPending = false;
}

void RefreshStatusPanel() {
  // Cleared before the text is read: an entry added from now on asks again.
  refreshPending = false;
  if (!ui.program || !ui.statusPanel) return;
  char text[kStatusCapacity];
  ui.program->scheduler.CurrentStatus(text);
  ShowPanelText(text);
}

}  // namespace brenko
