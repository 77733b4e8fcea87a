// The main window's buttons and the fonts of its controls.
#pragma once
#include <windows.h>

namespace brenko {

// "О программе", "Настройки", "Спрятать", stored in `ui`.
void CreateButtons(HWND parent, HINSTANCE instance);
// "Times" 12 on the buttons and "Times" 16 on the status panel. The fonts
// live until the process ends.
void SetControlFonts();

}  // namespace brenko
