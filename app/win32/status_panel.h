// The status panel on the main window: the scheduler's panel text, shown by
// the main thread whichever thread added the entry.
#pragma once
#include <windows.h>

namespace brenko {

HWND CreateStatusPanel(HWND parent, HINSTANCE instance);
// Shows `panelText` now when called on the main window's thread; from any
// other thread asks the main thread to show the panel's current text.
void UpdateStatusPanel(const char* panelText);
// The main thread's answer to that request.
void RefreshStatusPanel();

}  // namespace brenko
