#include "app/win32/win32_shell.h"

#include <algorithm>
#include <cstdint>

#include "app/program.h"
#include "app/win32/main_window.h"
#include "app/win32/program_directory.h"
#include "app/win32/ui_state.h"
#include "platform/files.h"

namespace brenko {

namespace {

constexpr int kModulePathSize = 250;

}  // namespace

// Only windows of our own desktop are seen: that is what "another copy"
// means for a program with a window.
bool Win32Shell::AnotherCopyRuns() { return FindWindowA(kMainClassName, kMainTitle) != nullptr; }

bool Win32Shell::ProgramDirectory(char* dir, int size) {
  // A path cut short by the buffer would name another directory.
  char path[kModulePathSize] = {};
  if (!ProgramFilePath(path, sizeof path)) return false;
  return ProgramDirectoryOf(path, dir, size);
}

bool Win32Shell::CreateMainWindow() {
  return brenko::CreateMainWindow(instance_, program_.config.settings.alwaysOnTop != 0);
}

void Win32Shell::StartCheckTimer(int seconds) {
  // The stored period is an unsigned number of seconds; beyond the
  // system's longest timer it is that longest timer, never a wrapped one.
  uint64_t ms = uint64_t(uint32_t(seconds)) * 1000;
  SetTimer(ui.mainWindow, kCheckTimer, UINT(std::min<uint64_t>(ms, USER_TIMER_MAXIMUM)), nullptr);
}

void Win32Shell::FormatBannerDate(char* out, int size) {
  if (size <= 0) return;
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_USE_ALT_CALENDAR, nullptr, "dd' 'MMMM' 'yyyy'г'",
                      out, size))
    out[0] = 0;
}

void Win32Shell::ShowMainWindow(bool hideToTray) {
  // The first paint cuts the window's shape; it must come before the
  // window is seen, also when it starts hidden in the tray.
  if (ui.skinPending) SendMessageA(ui.mainWindow, WM_PAINT, 0, 0);
  if (!hideToTray) ShowWindow(ui.mainWindow, showCommand_);
  UpdateWindow(ui.mainWindow);
}

}  // namespace brenko
