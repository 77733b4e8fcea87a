// The Windows side of start-up: the single-instance check by window, the
// program directory, the main window, timer 1, the banner date.
#pragma once
#include <windows.h>

#include "app/startup.h"

class Win32Shell : public Shell {
 public:
  Win32Shell(HINSTANCE instance, int showCommand) : instance_(instance), showCommand_(showCommand) {}

  bool AnotherCopyRuns() override;
  bool ProgramDirectory(char* dir, int size) override;
  bool CreateMainWindow() override;
  void StartCheckTimer(int seconds) override;
  void FormatBannerDate(char* out, int size) override;
  void ShowMainWindow(bool hideToTray) override;

 private:
  HINSTANCE instance_;
  int showCommand_;
};
