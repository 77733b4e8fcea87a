// The start-up sequence, shared by both shells; the shell supplies the
// platform's pieces.
#pragma once

#include "config/configuration.h"

namespace brenko {

struct Program;

// What start-up may find wrong before the program runs.
enum class StartProblem {
  NoProgramDirectory,  // missing, not a directory, or not writable
  ConfigUnreadable,    // config.bin cannot be opened
  ConfigDamaged,       // short, truncated, or scrambled with another key
};

enum class StartOutcome { Running, AnotherCopy, Ended };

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
  // Whether start-up goes on despite `problem` (`config` as loaded so far).
  // The window program always goes on, with what it could load; a service
  // says what is wrong and ends, so that its manager shows and retries it.
  virtual bool GoesOnDespite(StartProblem problem, const Configuration& config) {
    (void)problem;
    (void)config;
    return true;
  }
};

// Runs the sequence on `program`; anything but Running means "end the
// program". Worker threads are never joined: a shell ends the process
// without running static destructors, so nothing a worker may still use is
// torn down under it.
StartOutcome StartUp(Shell& shell, Program& program);

}  // namespace brenko
