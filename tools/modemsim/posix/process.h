// Runs the modemsim program for a test or a benchmark: starts it, waits for
// its READY line, and stops it by its process id.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace modemsim {

class ModemsimProcess {
 public:
  ModemsimProcess() = default;
  ~ModemsimProcess() { Stop(); }
  ModemsimProcess(const ModemsimProcess&) = delete;
  ModemsimProcess& operator=(const ModemsimProcess&) = delete;

  // Starts `binary` with `args` and waits up to `readyLimit` for READY. The
  // child gets SIGTERM should the calling thread end first, so start it from
  // a thread that outlives it (a test's main thread).
  bool Start(const std::string& binary, const std::vector<std::string>& args,
             std::chrono::milliseconds readyLimit, std::string* error = nullptr);
  // SIGTERM, then SIGKILL if it has not ended within `limit`. Returns the exit
  // status, or -1 when it had to be killed or was not running.
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // True while the child has not ended.
  bool Running();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  int status_ = -1;
};

}  // namespace modemsim
