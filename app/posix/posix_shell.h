// The headless program's side of start-up: a lock file for the single
// instance, the program directory, the banner date in the LC_TIME locale.
#pragma once
#include <string>

#include "app/startup.h"

namespace brenko {

class PosixShell : public Shell {
 public:
  // `dir`: the program directory the user named, or empty for the
  // directory of the program file.
  explicit PosixShell(std::string dir) : requestedDir_(std::move(dir)) {}

  bool AnotherCopyRuns() override;
  bool ProgramDirectory(char* dir, int size) override;
  bool CreateMainWindow() override { return true; }
  void StartCheckTimer(int seconds) override { checkSeconds_ = seconds; }
  void FormatBannerDate(char* out, int size) override;
  void ShowMainWindow(bool) override {}

  int checkSeconds() const { return checkSeconds_; }

 private:
  std::string ResolvedDirectory() const;

  std::string requestedDir_;
  int checkSeconds_ = 0;
  int lockFd_ = -1;
};

}  // namespace brenko
