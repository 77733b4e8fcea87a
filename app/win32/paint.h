// Painting the main window: the skin (its shape is cut at the first
// paint) and the contact line.
#pragma once
#include <windows.h>

namespace brenko {

void PaintMainWindow(HWND window);
// The client rectangle the contact line's opaque background covers when
// painted on `dc` in the font `dc` holds (a paint context's default font).
RECT ContactLineRect(HDC dc);

}  // namespace brenko
