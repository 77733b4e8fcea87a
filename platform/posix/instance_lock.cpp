// The single-instance lock on POSIX: flock on the lock file, which goes with
// the holder, so a program that dies leaves nothing to clear.
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/text.h"

namespace brenko {

namespace {

std::string LockPath(const char* programDir) { return Cp1251ToUtf8(JoinPath(programDir, kInstanceLockFileName)); }

class FlockInstanceLock : public InstanceLock {
 public:
  explicit FlockInstanceLock(int fd) : fd_(fd) {}
  ~FlockInstanceLock() override { close(fd_); }

 private:
  int fd_;
};

}  // namespace

bool TakeInstanceLock(const char* programDir, std::unique_ptr<InstanceLock>& lock) {
  lock.reset();
  int fd = open(LockPath(programDir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  lock = std::make_unique<FlockInstanceLock>(fd);
  return true;
}

bool InstanceLockHeld(const char* programDir) {
  int fd = open(LockPath(programDir).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock, let go at once: it conflicts with the program's
  // exclusive one only. A copy starting in that instant would take us for
  // another copy of itself, so it is held no longer than the call.
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

}  // namespace brenko
