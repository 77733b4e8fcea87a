// The station lock on POSIX: a write lock (F_OFD_SETLK) on the whole file.
// It belongs to the open file description, so two opens in one process
// conflict, closing another descriptor of the file does not drop it, and
// NFSv4 carries it to the server as a lock with a lease.
#include "platform/station_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_owner.h"
#include "platform/text.h"

namespace brenko {

namespace {

class PosixStationLock : public StationLock {
 public:
  explicit PosixStationLock(int fd) : fd_(fd) {}
  ~PosixStationLock() override { close(fd_); }  // closing the description releases its lock

 private:
  int fd_;
};

// Readable and writable by the group too: the hosts of one station set may
// run as different users of one group.
int OpenLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (fd >= 0) {
    GiveNewFileToDirectoryOwner(fd, path);
    return fd;
  }
  if (errno == EEXIST) return open(path.c_str(), O_RDWR | O_CLOEXEC);  // another made it first
  return -1;
}

}  // namespace

std::unique_ptr<StationLock> TryStationLock(const char* lockPath, std::string& why) {
  why.clear();
  int fd = OpenLockFile(Cp1251ToUtf8(lockPath));
  if (fd < 0) {
    why = "cannot open the lock file " + std::string(lockPath) + ": " + std::strerror(errno);
    return nullptr;
  }
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file
  int result;
  do result = fcntl(fd, F_OFD_SETLK, &range);
  while (result != 0 && errno == EINTR);
  if (result == 0) return std::make_unique<PosixStationLock>(fd);
  if (errno != EAGAIN && errno != EACCES)
    why = "cannot lock " + std::string(lockPath) + ": " + std::strerror(errno);
  close(fd);
  return nullptr;
}

}  // namespace brenko
