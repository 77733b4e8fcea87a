// Painting the main window.
#pragma once
#include <windows.h>

void PaintMainWindow(HWND window);
