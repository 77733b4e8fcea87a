// Child processes for end-to-end tests: started with their output captured,
// waited on for a line with a deadline, stopped by process id.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An environment value of JOURNAL_STREAM that the child replaces with its
// standard error's own "DEVICE:INODE": the child writes to the journal.
inline constexpr char kStderrIsJournal[] = "<stderr>";

class ChildProcess {
 public:
  // Starts `argv` in `dir` with `env` added to this process's environment.
  ChildProcess(std::vector<std::string> argv, const std::string& dir = ".",
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();  // stops the child (SIGTERM, then SIGKILL) if still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits until standard output (or standard error) holds `text`; false
  // when the deadline passes or the child ended without it.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);
  bool WaitForError(const std::string& text, std::chrono::milliseconds limit);
  // Sends `signal` and waits for the exit; returns the exit status, or -1
  // when the child did not end in time.
  int Stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Waits for the child to end by itself.
  int Wait(std::chrono::milliseconds limit);
  bool Running();
  std::string Output();
  std::string Errors();
  pid_t pid() const { return pid_; }

 private:
  void Pump(int fd, std::string& into);
  bool WaitFor(const std::string& text, std::string& stream, std::chrono::milliseconds limit);

  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  std::mutex mutex_;
  std::string out_, err_;
  std::thread outPump_, errPump_;
};

// Polls `condition` every 20 ms until it holds or `limit` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
