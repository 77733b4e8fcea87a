// The headless program's side of start-up: a lock file for the single
// instance, the program directory, the banner date in the LC_TIME locale.
#pragma once
#include <memory>
#include <string>

#include "app/startup.h"
#include "platform/instance_lock.h"

namespace brenko {

// Exit statuses of the headless program (sysexits where one fits).
inline constexpr int kExitAnotherCopy = 1;  // another copy runs on the directory
inline constexpr int kExitUsage = 2;        // the command line was wrong
inline constexpr int kExitDataError = 65;   // config.bin damaged or of another key
inline constexpr int kExitNoInput = 66;     // no usable program directory or config.bin

class PosixShell : public Shell {
 public:
  // `dir`: the program directory (named by the user, or the default).
  explicit PosixShell(std::string dir) : requestedDir_(std::move(dir)) {}

  bool AnotherCopyRuns() override;
  bool ProgramDirectory(char* dir, int size) override;
  bool CreateMainWindow() override { return true; }
  void StartCheckTimer(int seconds) override { checkSeconds_ = seconds; }
  void FormatBannerDate(char* out, int size) override;
  void ShowMainWindow(bool) override {}
  bool GoesOnDespite(StartProblem problem, const Configuration& config) override;

  int checkSeconds() const { return checkSeconds_; }
  // The exit status start-up ended with (see the exit codes above).
  int exitStatus() const { return exitStatus_; }
  const std::string& directory() const { return requestedDir_; }

 private:
  std::string ResolvedDirectory() const;
  void Refuse(int status, const std::string& why);

  std::string requestedDir_;
  int checkSeconds_ = 0;
  std::unique_ptr<InstanceLock> instanceLock_;
  int exitStatus_ = 0;
  std::string directoryTrouble_;
};

}  // namespace brenko
