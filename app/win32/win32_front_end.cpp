#include "app/win32/win32_front_end.h"

#include <windows.h>

#include "app/win32/main_window.h"
#include "app/win32/status_panel.h"
#include "app/win32/ui_state.h"
#include "app/win32/inbox_alert.h"

namespace brenko {

void Win32FrontEnd::StatusChanged(const char* panelText, const char*) {
  UpdateStatusPanel(panelText);
}

// A blocking send: the answer thread goes on once the window has handled it.
void Win32FrontEnd::CallerConnected() {
  if (ui.mainWindow) SendMessageA(ui.mainWindow, kCallerConnectedMessage, 0, 0);
}

void Win32FrontEnd::ErrorBox(const char* text, const char* caption, bool errorIcon) {
  MessageBoxA(ui.mainWindow, text, caption, MB_OK | (errorIcon ? MB_ICONERROR : 0));
}

void Win32FrontEnd::UnownedErrorBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

// The check timer runs on the main thread, so the timer and the icon are
// changed here directly.
void Win32FrontEnd::InboxAlertChanged(bool on, int) {
  if (on)
    StartBlinking();
  else
    StopBlinking();
}

}  // namespace brenko
