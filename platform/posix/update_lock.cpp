// The update lock on POSIX: an OFD lock (F_OFD_SETLK) on the whole lock
// file. It belongs to the open file, not the process, so two threads of one
// program exclude each other as two programs do, and closing another
// descriptor of the file does not drop it.
#include "platform/update_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/posix/file_owner.h"
#include "platform/text.h"

namespace brenko {

namespace {

class PosixUpdateLock : public UpdateLock {
 public:
  explicit PosixUpdateLock(int fd) : fd_(fd) {}
  ~PosixUpdateLock() override {
    if (fd_ >= 0) close(fd_);  // closing the description releases its lock
  }

 private:
  int fd_;
};

bool TryLock(int fd, LockKind kind) {
  struct flock range {};
  range.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file, however it grows
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

int OpenLockFile(const std::string& path, LockKind kind) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) {
    // A reader may hold a shared lock on a file it can only read.
    if (fd < 0 && kind == LockKind::Shared && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
  }
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    GiveNewFileToDirectoryOwner(fd, path);
    return fd;
  }
  if (errno == EEXIST) return open(path.c_str(), O_RDWR | O_CLOEXEC);  // another made it first
  return -1;
}

}  // namespace

std::unique_ptr<UpdateLock> TakeUpdateLock(const char* lockPath, LockKind kind, int patienceMs,
                                           std::string& why) {
  std::string path = Cp1251ToUtf8(lockPath);
  int fd = OpenLockFile(path, kind);
  if (fd < 0) {
    int error = errno;
    if (kind == LockKind::Shared && (error == EACCES || error == EROFS))
      return std::make_unique<PosixUpdateLock>(-1);
    why = "cannot open the lock file " + std::string(lockPath) + ": " + std::strerror(error);
    return nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  for (;;) {
    if (TryLock(fd, kind)) return std::make_unique<PosixUpdateLock>(fd);
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
      why = "cannot lock " + std::string(lockPath) + ": " + std::strerror(errno);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      why = "another program has held " + std::string(lockPath) + " for " + std::to_string(patienceMs / 1000) +
            " s; nothing was written (try again)";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(fd);
  return nullptr;
}

}  // namespace brenko
