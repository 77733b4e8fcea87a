// Starting and stopping the modemsim program as a child process.
#include "tools/modemsim/posix/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace modemsim {
namespace {

using Steady = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait forever".
int MsLeft(Steady::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Steady::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

bool ModemsimProcess::Start(const std::string& binary, const std::vector<std::string>& args,
                            std::chrono::milliseconds readyLimit, std::string* error) {
  // Each caller builds `why` before Stop runs, so the errno text in it is not disturbed by the
  // cleanup.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Stop(std::chrono::seconds(5));
    return false;
  };
  int out[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy dup2 makes on standard
  // output does not inherit the flag.
  if (pipe2(out, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Had the parent died before prctl took effect, no death signal would ever come; a changed
    // parent id reveals that.
    if (getppid() != parent) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held this end open, read could never report that the child had ended.
  close(out[1]);
  stdout_ = out[0];
  // READY comes once every symlink exists; anything else first is an error.
  std::string seen;
  auto deadline = Steady::now() + readyLimit;
  // The line may arrive in pieces, "REA" then "DY\n", and one deadline covers them all.
  while (seen.find('\n') == std::string::npos) {
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(deadline)) <= 0) return fail("no READY from " + binary + " in time");
    char buffer[256];
    ssize_t n = read(stdout_, buffer, sizeof buffer);
    if (n <= 0) return fail(binary + " ended before READY");
    seen.append(buffer, n);
  }
  if (seen.rfind("READY\n", 0) != 0) return fail("unexpected output from " + binary + ": " + seen);
  return true;
}

bool ModemsimProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // A successful waitpid reaps the child and frees its id for reuse, so the status is saved for
  // Stop and pid_ is cleared, lest a later signal hit a stranger.
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  status_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  pid_ = -1;
  return false;
}

int ModemsimProcess::Stop(std::chrono::milliseconds limit) {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    auto deadline = Steady::now() + limit;
    // A pidfd becomes readable when the child ends, which waitpid cannot wait for with a limit.
    int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    while (Running() && Steady::now() < deadline) {
      pollfd p{exited, POLLIN, 0};
      // Without a pidfd, the loop falls back to looking every 10 ms.
      if (exited < 0 || poll(&p, 1, MsLeft(deadline)) < 0) usleep(10000);
    }
    if (exited >= 0) close(exited);
    // Still set only if the limit passed with the child alive. SIGKILL cannot be caught, so this
    // wait needs no limit.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      status_ = -1;
    }
  }
  if (stdout_ >= 0) {
    close(stdout_);
    stdout_ = -1;
  }
  // The status is handed out once; a second Stop returns -1.
  int status = status_;
  status_ = -1;
  return status;
}

}  // namespace modemsim
