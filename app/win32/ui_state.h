// The Windows shell's handles: the module, the main window and its
// controls, the skin and the tray icon. Portable code never sees them; it
// reaches the window through the front end.
#pragma once
#include <windows.h>
#include <shellapi.h>

struct UiState {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  HWND aboutButton = nullptr;
  HWND hideButton = nullptr;
  HWND settingsButton = nullptr;
  HWND statusPanel = nullptr;
  HBITMAP skinBitmap = nullptr;  // face.bmp; kept until the process ends
  // The notification-area icon, first-version record; the inbox alert
  // changes its picture through it.
  NOTIFYICONDATAA trayIcon{};
};

extern UiState ui;
