// The Windows side of start-up: the single-instance check by window, the
// program directory, the main window, timer 1, the banner date.
#pragma once
#include <windows.h>

#include "app/startup.h"

namespace brenko {

class Win32Shell : public Shell {
 public:
  Win32Shell(HINSTANCE instance, int showCommand, Program& program)
      : instance_(instance), showCommand_(showCommand), program_(program) {}

  bool AnotherCopyRuns() override;
  bool ProgramDirectory(char* dir, int size) override;
  bool CreateMainWindow() override;
  void StartCheckTimer(int seconds) override;
  void FormatBannerDate(char* out, int size) override;
  void ShowMainWindow(bool hideToTray) override;

 private:
  HINSTANCE instance_;
  int showCommand_;
  Program& program_;
};

}  // namespace brenko
