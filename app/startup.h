// The start-up sequence, shared by both shells; the shell supplies the
// platform's pieces.
#pragma once

namespace brenko {

struct Program;

class Shell {
 public:
  virtual ~Shell() = default;
  // True when another copy already runs (it is left alone).
  virtual bool AnotherCopyRuns() = 0;
  // The program's own directory (the program file's directory, or the
  // directory the user named); false when it cannot be found or is too long.
  virtual bool ProgramDirectory(char* dir, int size) = 0;
  virtual bool CreateMainWindow() = 0;
  // Starts the check timer with `seconds` period (0: as often as possible).
  virtual void StartCheckTimer(int seconds) = 0;
  // Today's date as the banner shows it, "20 декабря 2026г" in the user's locale.
  virtual void FormatBannerDate(char* out, int size) = 0;
  // Shows the window unless hidden to the tray; the skin is cut first.
  virtual void ShowMainWindow(bool hideToTray) = 0;
};

// Runs the sequence on `program`; false means "end the program". Worker
// threads are never joined: a shell ends the process without running static
// destructors, so nothing a worker may still use is torn down under it.
bool StartUp(Shell& shell, Program& program);

}  // namespace brenko
