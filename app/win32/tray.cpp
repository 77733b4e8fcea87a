// The tray icon and its menu, rebuilt at every opening so that the inbox
// item follows the alert. Its texts are the program's own, shown in
// Unicode so that they read right on any ANSI code page.
#include "app/win32/tray.h"

#include <algorithm>
#include <string>

#include "app/win32/ui_state.h"
#include "app/win32/wide_text.h"
#include "res/resource_ids.h"

namespace brenko {

namespace {

// The first-version record ends after 64 characters of the tip.
constexpr size_t kTipCharacters = 63;
static_assert(sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) > kTipCharacters);

void CopyTip(const char* tip) {
  std::wstring wide = Wide(tip);
  size_t length = std::min(wide.size(), kTipCharacters);
  std::copy_n(wide.begin(), length, ui.trayIcon.szTip);
  ui.trayIcon.szTip[length] = 0;
}

void AppendItem(HMENU menu, UINT flags, WORD id, const char* text) {
  AppendMenuW(menu, MF_STRING | flags, id, Wide(text).c_str());
}

void AppendSeparator(HMENU menu) { AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); }

}  // namespace

void AddTrayIcon() {
  NOTIFYICONDATAW& icon = ui.trayIcon;
  icon = NOTIFYICONDATAW{};
  // The first version of the record: every shell since 95 takes it.
  icon.cbSize = NOTIFYICONDATAW_V1_SIZE;
  icon.hWnd = ui.mainWindow;
  icon.uID = 1;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  icon.uCallbackMessage = kTrayCallbackMessage;
  icon.hIcon = LoadIconA(ui.instance, MAKEINTRESOURCEA(IDI_MAIN));
  CopyTip(kTrayTip);
  Shell_NotifyIconW(NIM_ADD, &icon);
}

void DeleteTrayIcon() { Shell_NotifyIconW(NIM_DELETE, &ui.trayIcon); }

void SetTrayPicture(int iconId) {
  ui.trayIcon.hIcon = LoadIconA(ui.instance, MAKEINTRESOURCEA(iconId));
  ui.trayIcon.uFlags = NIF_ICON;
  Shell_NotifyIconW(NIM_MODIFY, &ui.trayIcon);
}

void SetTrayTip(const char* tip) {
  CopyTip(tip);
  ui.trayIcon.uFlags = NIF_TIP;
  Shell_NotifyIconW(NIM_MODIFY, &ui.trayIcon);
}

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

// The record already holds the picture shown last (a blinking frame too)
// and the tip; only the flags are those of a first addition.
void RestoreTrayIcon() {
  if (!ui.trayIcon.cbSize) return;
  ui.trayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  Shell_NotifyIconW(NIM_ADD, &ui.trayIcon);
}

HMENU BuildTrayMenu(bool inboxAlert) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (inboxAlert) {
    AppendItem(menu, MF_CHECKED, kCmdOpenInbox, "Полученные файлы...");
    AppendSeparator(menu);
  }
  AppendItem(menu, 0, kCmdSendFile, "Отправить файл...");
  AppendSeparator(menu);
  AppendItem(menu, 0, kCmdShowWindow, "Brenko Terminal");
  AppendItem(menu, 0, kCmdAbout, "О программе");
  AppendItem(menu, 0, kCmdSettings, "Настройки...");
  AppendSeparator(menu);
  AppendItem(menu, 0, kCmdExit, "Выход");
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
