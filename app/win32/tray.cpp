// The tray icon and its menu, rebuilt at every opening so that the inbox
// item follows the alert.
#include "app/win32/tray.h"

#include <cstring>

#include "app/win32/ui_state.h"
#include "res/resource_ids.h"

namespace brenko {

namespace {

constexpr char kTip[] = "Brenko Terminal";

void AppendSeparator(HMENU menu) { AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); }

}  // namespace

void AddTrayIcon() {
  NOTIFYICONDATAA& icon = ui.trayIcon;
  icon = NOTIFYICONDATAA{};
  // The first version of the record: every shell since 95 takes it.
  icon.cbSize = NOTIFYICONDATAA_V1_SIZE;
  icon.hWnd = ui.mainWindow;
  icon.uID = 1;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  icon.uCallbackMessage = kTrayCallbackMessage;
  icon.hIcon = LoadIconA(ui.instance, MAKEINTRESOURCEA(IDI_MAIN));
  static_assert(sizeof kTip <= 64, "the first-version tip holds 64 bytes");
  std::memcpy(icon.szTip, kTip, sizeof kTip);
  Shell_NotifyIconA(NIM_ADD, &icon);
}

void DeleteTrayIcon() { Shell_NotifyIconA(NIM_DELETE, &ui.trayIcon); }

void SetTrayPicture(int iconId) {
  ui.trayIcon.hIcon = LoadIconA(ui.instance, MAKEINTRESOURCEA(iconId));
  ui.trayIcon.uFlags = NIF_ICON;
  Shell_NotifyIconA(NIM_MODIFY, &ui.trayIcon);
}

HMENU BuildTrayMenu(bool inboxAlert) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (inboxAlert) {
    AppendMenuA(menu, MF_STRING | MF_CHECKED, kCmdOpenInbox, "Полученные файлы...");
    AppendSeparator(menu);
  }
  AppendMenuA(menu, MF_STRING, kCmdSendFile, "Отправить файл...");
  AppendSeparator(menu);
  AppendMenuA(menu, MF_STRING, kCmdShowWindow, "Brenko Terminal");
  AppendMenuA(menu, MF_STRING, kCmdAbout, "О программе");
  AppendMenuA(menu, MF_STRING, kCmdSettings, "Настройки...");
  AppendSeparator(menu);
  AppendMenuA(menu, MF_STRING, kCmdExit, "Выход");
  return menu;
}

void ShowTrayMenu(HWND window, bool inboxAlert) {
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without the foreground the menu would not close when the user clicks
  // elsewhere.
  SetForegroundWindow(window);
  HMENU menu = BuildTrayMenu(inboxAlert);
  if (!menu) return;
  TrackPopupMenu(menu, 0, cursor.x, cursor.y, 0, window, nullptr);
  DestroyMenu(menu);
}

}  // namespace brenko
