// Registering the main window's class and creating the window.
#include "app/win32/main_window.h"

#include "app/win32/controls.h"
#include "app/win32/skin.h"
#include "app/win32/status_panel.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "res/resource_ids.h"

namespace brenko {

namespace {

// The class names a menu that the resources do not hold, so the window
// has no menu bar.
constexpr char kClassMenuName[] = "term";

// 430 x 270 in the middle of the desktop; topmost, or explicitly not, as
// the settings ask. The window stays hidden.
void PlaceMainWindow(bool alwaysOnTop) {
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  SetWindowPos(ui.mainWindow, alwaysOnTop ? HWND_TOPMOST : HWND_NOTOPMOST,
               desktop.right / 2 - kMainWidth / 2, desktop.bottom / 2 - kMainHeight / 2,
               kMainWidth, kMainHeight, 0);
}

}  // namespace

bool RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN));
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
  wc.lpszMenuName = kClassMenuName;
  wc.lpszClassName = kMainClassName;
  return RegisterClassExA(&wc) != 0;
}

bool CreateMainWindow(HINSTANCE instance, bool alwaysOnTop) {
  ui.instance = instance;
  ui.mainWindow = CreateWindowExA(0, kMainClassName, kMainTitle, WS_DLGFRAME, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance, nullptr);
  if (!ui.mainWindow) return false;
  CreateButtons(ui.mainWindow, instance);
  ui.statusPanel = CreateStatusPanel(ui.mainWindow, instance);
  SetControlFonts();
  PlaceMainWindow(alwaysOnTop);
  AddTrayIcon();
  LoadSkin();
  return true;
}

}  // namespace brenko
