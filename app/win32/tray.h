// The notification-area icon and its pop-up menu.
#pragma once
#include <windows.h>

namespace brenko {

// The icon's callback message to the main window (WM_USER + 100).
inline constexpr UINT kTrayCallbackMessage = WM_USER + 100;
// The icon's tip while no file is on the line.
inline constexpr char kTrayTip[] = "Brenko Terminal";

// Menu command ids; the main window's buttons send command 0.
inline constexpr WORD kCmdShowWindow = 1;
inline constexpr WORD kCmdExit = 4;
inline constexpr WORD kCmdAbout = 5;
inline constexpr WORD kCmdSettings = 6;
inline constexpr WORD kCmdOpenInbox = 7;
inline constexpr WORD kCmdSendFile = 8;

// Fills ui.trayIcon (icon 104, tip "Brenko Terminal") and adds the icon.
void AddTrayIcon();
void DeleteTrayIcon();
// Shows icon resource `iconId` in the tray (the blinking, and back to rest).
void SetTrayPicture(int iconId);
// Shows `tip` (CP1251; the record keeps 63 characters) as the icon's tip.
void SetTrayTip(const char* tip);
// "TaskbarCreated": Explorer sends it to every top-level window when its
// taskbar is made anew, after a restart took every icon with it.
UINT TaskbarCreatedMessage();
// Adds the icon again with the picture and the tip it had.
void RestoreTrayIcon();
// The menu as it stands now: the inbox item only while the alert is on.
HMENU BuildTrayMenu(bool inboxAlert);
// Builds the menu, shows it at the mouse cursor and tracks it; the chosen
// item arrives later as WM_COMMAND.
void ShowTrayMenu(HWND window, bool inboxAlert);

}  // namespace brenko
