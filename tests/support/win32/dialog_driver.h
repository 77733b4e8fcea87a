// Works the program's dialogs from a second thread while the dialog runs
// modally on the test's own thread, as a user would: finds windows, types,
// ticks, presses buttons and answers message boxes. Every wait has a
// generous limit; nothing sleeps a fixed time.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace dialog_driver {

// The resources (dialog templates and icons) of the terminal.exe at
// `unixPath`, loaded as data once.
HINSTANCE TerminalResources(const char* unixPath);

// Runs `open` (which shows a modal dialog) on this thread and `script` on a
// driver thread. When the script is done, whatever it left open is
// cancelled, so a failed script never hangs the test.
void Drive(const std::function<void()>& open, const std::function<void()>& script);

// A visible top-level dialog of this process with `caption`, or, with a
// null caption, any dialog owned by `owner`; nullptr after the limit.
HWND WaitForDialog(const char* caption, HWND owner = nullptr, DWORD limitMs = 60000);
bool WaitUntilClosed(HWND window, DWORD limitMs = 60000);

std::string Text(HWND dialog, int id);
void SetText(HWND dialog, int id, const std::string& text);
// Types `text` key by key into the control (the edit inside a combo box),
// so the control's limits and filters apply.
void Type(HWND dialog, int id, const std::string& text);
bool Enabled(HWND dialog, int id);
bool Checked(HWND dialog, int id);
// A real click (BM_CLICK) on a check box or radio button.
void ClickBox(HWND dialog, int id);
// Presses a push button without waiting: for buttons that open something
// modal or close the dialog.
void Press(HWND dialog, int id);
// Presses a push button and returns once it has been handled; false when
// that took longer than the limit (something modal opened).
bool PressAndSettle(HWND dialog, int id, DWORD limitMs = 20000);

// A message box's text and whether it shows an icon.
std::string BoxText(HWND box);
bool BoxHasIcon(HWND box);
// Answers a message box (IDOK, IDYES, IDNO) or closes a dialog (IDCANCEL).
void Answer(HWND window, int id);

// Saves a picture of `window`'s client area and its controls, as they
// paint themselves, as NAME.bmp in the directory `unixDir` (made when
// missing); returns the path written, empty on failure. The caption and
// frame are left out: Wine does not print them.
std::string SaveScreenshot(HWND window, const std::string& unixDir, const std::string& name);

}  // namespace dialog_driver
