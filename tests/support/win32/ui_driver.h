// Works terminal.exe from the outside, as a user would, through the Win32
// API only: start it in a fresh directory inside a virtual desktop (which
// has a taskbar and a notification area), wait for its windows, press
// buttons, open the tray menu and pick items, read texts, close boxes, and
// take screenshots into the build tree's artifacts directory. Every wait
// has a generous limit; nothing waits for a fixed time.
#pragma once
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/records.h"

using namespace brenko;

namespace ui_driver {

inline constexpr DWORD kLimitMs = 60000;
inline constexpr char kMainClass[] = "Brenko terminal Class";
inline constexpr char kMainTitle[] = "Brenko terminal";
inline constexpr UINT kTrayCallback = WM_USER + 100;

// Where this build's terminal.exe and the sources are (Unix paths; the
// test programs get both as compile definitions). Call before the rest.
void UseBuild(const char* terminalExe, const char* sourceDir);

// The Wine path (Z:) of a Unix path.
std::string WindowsPath(const std::string& unixPath);
// terminal.exe of this build, as a Wine path.
std::string TerminalExe();
// <build tree>/artifacts as a Unix path; created on first use.
std::string ArtifactsDir();

// Opens (the first time: creates) the virtual desktop `name` of the given
// size and moves the calling thread onto it, so that it sees the windows
// of the programs started there. The thread must own no windows.
bool EnterDesktop(const char* name, int width, int height);
// The desktop entered last.
const std::string& CurrentDesktop();

// Top-level windows of the current desktop with that class and title (an
// empty title matches any), of process `pid` unless it is 0.
std::vector<HWND> TopWindows(DWORD pid, const char* className, const char* title);
HWND WaitForTopWindow(DWORD pid, const char* className, const char* title,
                      DWORD limitMs = kLimitMs);
bool WaitUntilGone(HWND window, DWORD limitMs = kLimitMs);
// A visible top-level window of `pid` with that class and title: a
// dialog is ready once it shows.
HWND WaitForVisibleDialog(DWORD pid, const char* title, DWORD limitMs = kLimitMs);
std::string TextOf(HWND window);
// The texts of a list box, in order.
std::vector<std::string> ListTexts(HWND list);
// A key pressed and released over `window` (the thread's modal loops take
// it as typed).
void PostKey(HWND window, WPARAM key);
// The text of a message box (its static with id 0xFFFF).
std::string MessageBoxText(HWND box);
// The first child of `parent` with that class and text.
HWND FindChild(HWND parent, const char* className, const char* text);

// The file name field of the system's open-file dialog: type into it, and
// read what it proposes.
bool SetFileDialogName(HWND dialog, const std::string& name);
std::string FileDialogName(HWND dialog);

// Presses a button the way a click does (its parent gets the command).
void Click(HWND button);
// Ends a dialog or message box with `id` (IDOK, IDCANCEL, ...).
void CloseDialog(HWND dialog, int id = IDOK);

// The tray menu of `mainWindow`'s program: the right button released over
// its icon. Returns the open menu's window, or nullptr.
HWND OpenTrayMenu(HWND mainWindow);
// Picks the item at `index`, counting only items that are not separators,
// with the keyboard; the menu closes and sends its command.
bool PickMenuItem(HWND menuWindow, int index);
// Closes an open menu without choosing.
void DismissMenu(HWND menuWindow);

// The notification area of the current desktop, and whether it is shown
// (Wine shows it while it holds an icon).
HWND TrayWindow();
// A hash of the pixels currently on screen in `rect` (screen coordinates).
uint64_t ScreenHash(const RECT& rect);

// Waits until `window` and every visible window inside it have painted
// what they had to, the thread that owns them is back at its messages, and
// what they drew has reached the screen (its pixels have stopped changing).
bool WaitUntilPainted(HWND window, DWORD limitMs = kLimitMs);

// Writes a PNG of the current desktop to ArtifactsDir()/name.png once each
// window of `shown` has painted.
bool Screenshot(const std::string& name, std::initializer_list<HWND> shown);

// Writes config.bin in `dir` with no key (the stored bytes are the
// records themselves) and makes the registry key hold the empty key.
bool WriteConfig(const std::string& dir, const SettingsBlock& settings,
                 const std::vector<StationRecord>& stations);
// A station record with these texts (CP1251).
StationRecord Station(const std::string& name, const std::string& inboxDir,
                      const std::string& outboxDir);

// One terminal.exe in a fresh directory of its own, with the skin beside
// it. Started in the current desktop; ended, if still running, when this
// object goes.
class Terminal {
 public:
  explicit Terminal(const char* tag);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& dir() const { return dir_; }
  bool Start();
  DWORD pid() const { return process_.dwProcessId; }
  // Waits for start-up to finish: closes the "Error open port" box when
  // `portBox` (no port in the settings), then waits for the main window to
  // show (so not for a program hidden to the tray). Returns the window.
  HWND WaitUntilStarted(bool portBox = true);
  HWND mainWindow() const { return main_; }
  HWND WaitForWindow(const char* className, const char* title, DWORD limitMs = kLimitMs) const;
  // The process's exit code once it ended, or 0xDEAD after the limit.
  DWORD WaitForExit(DWORD limitMs = kLimitMs);
  bool Running() const;

 private:
  std::string dir_;
  PROCESS_INFORMATION process_{};
  HWND main_ = nullptr;
};

}  // namespace ui_driver
