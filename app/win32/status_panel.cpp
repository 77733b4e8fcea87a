// The status panel. A worker thread never waits for the main thread here:
// it adds its entry while holding the status lock, and the main thread may
// at that moment be waiting for the same lock to add one of its own, so a
// blocking send would hang both. The worker posts a request instead and
// the main thread shows the panel's text as it is when the request arrives,
// which always includes the latest entry.
#include "app/win32/status_panel.h"

#include "app/status_log.h"
#include "app/win32/main_window.h"
#include "app/win32/ui_state.h"

HWND CreateStatusPanel(HWND parent, HINSTANCE instance) {
  // A plain static takes no mouse clicks: they reach the main window.
  return CreateWindowExA(0, "Static", "", WS_VISIBLE | WS_CHILD | SS_LEFT, 55, 25, 235, 100,
                         parent, nullptr, instance, nullptr);
}

void UpdateStatusPanel(const char* panelText) {
  if (!ui.statusPanel) return;
  if (GetWindowThreadProcessId(ui.statusPanel, nullptr) == GetCurrentThreadId())
    SetWindowTextA(ui.statusPanel, panelText);
  else
    PostMessageA(ui.mainWindow, kPanelChangedMessage, 0, 0);
}

void RefreshStatusPanel() {
  char text[kStatusCapacity];
  CurrentStatus(text);
  SetWindowTextA(ui.statusPanel, text);
}
