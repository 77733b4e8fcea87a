// The Windows shell's state: the program it runs, the module, the main
// window and its controls, the skin and the tray icon. Portable code never
// sees them; it reaches the window through the front end.
#pragma once
#include <windows.h>
#include <shellapi.h>

namespace brenko {

struct Program;

struct UiState {
  // Set by WinMain before the window exists; the window's and the dialogs'
  // handlers reach configuration and scheduler through it.
  Program* program = nullptr;
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  HWND aboutButton = nullptr;
  HWND hideButton = nullptr;
  HWND settingsButton = nullptr;
  HWND statusPanel = nullptr;
  HBITMAP skinBitmap = nullptr;  // face.bmp; kept until the process ends
  // The notification-area icon, first-version record: its picture and tip
  // as shown now (the inbox alert and the transfer change them), so that it
  // can be added again as it was when Explorer restarts.
  NOTIFYICONDATAW trayIcon{};
  // The window's shape is still to be cut from the skin (at the first paint).
  bool skinPending = true;
  // The tray frame shown last, 2 to 11; the next alert goes on from it.
  int trayFrame = 2;
  // The file "Отправить файл..." chose last, proposed again next time.
  char pickedFile[260] = {};
};

extern UiState ui;

}  // namespace brenko
