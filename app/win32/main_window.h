// The main window: its class, its creation and placement, and the message
// numbers it answers.
#pragma once
#include <windows.h>

namespace brenko {

inline constexpr char kMainClassName[] = "Brenko terminal Class";
inline constexpr char kMainTitle[] = "Brenko terminal";
inline constexpr int kMainWidth = 430;
inline constexpr int kMainHeight = 270;

inline constexpr UINT_PTR kCheckTimer = 1;
// Sent by the answer thread when a caller has connected.
inline constexpr UINT kCallerConnectedMessage = WM_USER + 104;  // 1128
// Posted by a worker thread whose status entry the panel is to show.
inline constexpr UINT kPanelChangedMessage = WM_APP + 1;
// Posted by a worker thread whose file on the line is to be shown anew.
inline constexpr UINT kTransferChangedMessage = WM_APP + 2;

// Registers "Brenko terminal Class"; false when the system refuses.
bool RegisterMainClass(HINSTANCE instance);
// Creates the main window (hidden) with its buttons and status panel,
// places it in the middle of the desktop, adds the tray icon and loads the
// skin; false only when the window itself cannot be created. Topmost, or
// explicitly not, as `alwaysOnTop` says.
bool CreateMainWindow(HINSTANCE instance, bool alwaysOnTop);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace brenko
