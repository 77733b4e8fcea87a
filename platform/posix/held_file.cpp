// Holding an outbox file on POSIX: a read lease. The kernel refuses one
// while any process has the file open for writing, and a later open for
// writing breaks it; the break's signal lets the lease go at once, so the
// writer is never kept waiting, and a lease no longer standing at deletion
// says that someone opened the file for writing meanwhile.
#include "platform/held_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/posix/file_descriptor.h"
#include "platform/text.h"

namespace brenko {

namespace {

// A real-time signal: the default SIGIO would end the program, and a
// signal of its own is never mistaken for anyone else's.
int BreakSignal() { return SIGRTMIN + 4; }

// The opener waits in the kernel until the lease is let go (up to the
// system's lease-break-time, 45 s by default); fcntl is safe in a handler.
void LetGoOnBreak(int, siginfo_t* info, void*) {
  const int saved = errno;
  fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
  errno = saved;
}

void InstallBreakHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action {};
    action.sa_sigaction = LetGoOnBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(BreakSignal(), &action, nullptr);
  });
}

// Keeps the break signal back in this thread for a scope: while a lease
// seen standing is acted on (a writer then waits in its open until the act
// is done), and while the descriptor closes (a signal handled afterwards
// would name a number that may already be another file's). What came
// meanwhile is taken off the queue unhandled: the lease it named is gone.
class BreakSignalHeld {
 public:
  BreakSignalHeld() {
    sigemptyset(&set_);
    sigaddset(&set_, BreakSignal());
    pthread_sigmask(SIG_BLOCK, &set_, &before_);
  }
  ~BreakSignalHeld() {
    const timespec none{};
    while (sigtimedwait(&set_, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  BreakSignalHeld(const BreakSignalHeld&) = delete;
  BreakSignalHeld& operator=(const BreakSignalHeld&) = delete;

 private:
  sigset_t set_, before_;
};

enum class Lease { Taken, Refused, Unavailable };

// The break goes to this thread alone: other threads' waits are never cut
// short by it. The thread is named before the lease is taken, so that a
// writer opening at once already finds whom to tell.
Lease TakeLease(int fd) {
  InstallBreakHandler();
  if (fcntl(fd, F_SETSIG, BreakSignal()) != 0) return Lease::Unavailable;
  f_owner_ex owner{F_OWNER_TID, gettid()};
  if (fcntl(fd, F_SETOWN_EX, &owner) != 0) return Lease::Unavailable;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
    // EACCES: the file is another user's; EINVAL: its file system has no
    // leases (a network share).
    return errno == EAGAIN ? Lease::Refused : Lease::Unavailable;
  return Lease::Taken;
}

class LeasedFile : public HeldFile {
 public:
  LeasedFile(int fd, bool leased) : fd_(fd), leased_(leased), file_(FileOfDescriptor(fd)) {}
  ~LeasedFile() override { LetGo(); }

  FileHandle& file() override { return *file_; }
  bool watched() const override { return leased_; }

  Removal DeleteDelivered(const char* path, const FileIdentity& expected) override {
    BreakSignalHeld held;
    Removal result = Removal::Changed;
    if (!leased_ || fcntl(fd_, F_GETLEASE) == F_RDLCK) result = DeleteIfUnchanged(path, expected);
    file_.reset();
    return result;
  }

 private:
  void LetGo() {
    if (!file_) return;
    BreakSignalHeld held;
    file_.reset();
  }

  int fd_;
  bool leased_;
  std::unique_ptr<FileHandle> file_;
};

}  // namespace

Hold HoldForSending(const char* path, std::unique_ptr<HeldFile>& held) {
  // Non-blocking: another holder's write lease makes the open fail at once
  // rather than wait for it.
  int fd = open(Cp1251ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == EWOULDBLOCK ? Hold::InUse : Hold::Failed;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return Hold::Failed;
  }
  // Another sender of ours (another host on a share) may hold it too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? Hold::InUse : Hold::Failed;
  }
  const Lease lease = TakeLease(fd);
  if (lease == Lease::Refused) {
    close(fd);
    return Hold::InUse;
  }
  held = std::make_unique<LeasedFile>(fd, lease == Lease::Taken);
  return Hold::Held;
}

}  // namespace brenko
