// Painting the main window: the skin (its shape is cut at the first
// paint) and the contact line.
#pragma once
#include <windows.h>

namespace brenko {

void PaintMainWindow(HWND window);

}  // namespace brenko
