// The Windows shell's handles: the module, the main window and its
// controls. Portable code never sees them; it reaches the window through
// the front end.
#pragma once
#include <windows.h>

struct UiState {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  HWND aboutButton = nullptr;
  HWND hideButton = nullptr;
  HWND settingsButton = nullptr;
  HWND statusPanel = nullptr;
};

extern UiState ui;
