// Directory change notification on POSIX: inotify. One descriptor for all
// watches, read without waiting; the kernel queues an event before the
// system call that caused it returns, so a change is seen at the next look.
#include "platform/dir_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/text.h"

namespace brenko {

namespace {

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// A directory renamed away is still watched by its inode while its old name
// may now name another directory: such a watch ends like a deleted one.
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

class InotifyWatch : public DirectoryWatch {
 public:
  InotifyWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~InotifyWatch() override {
    if (fd_ >= 0) close(fd_);
  }

  int Add(const char* dir) override {
    if (fd_ < 0) return -1;
    int id = inotify_add_watch(fd_, Cp1251ToUtf8(dir).c_str(), kEntryEvents | kSelfEvents | IN_ONLYDIR);
    if (id >= 0) live_.insert(id);
    return id;
  }

  void Remove(int id) override {
    if (live_.erase(id)) inotify_rm_watch(fd_, id);
  }

  DirectoryChanges Collect() override {
    DirectoryChanges changes;
    if (fd_ < 0) return changes;
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // EAGAIN: nothing more queued
      for (char* p = buf; p < buf + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        Take(*event, changes);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return changes;
  }

 private:
  void Take(const inotify_event& event, DirectoryChanges& changes) {
    if (event.mask & IN_Q_OVERFLOW) {
      changes.all = true;
      return;
    }
    if (!live_.count(event.wd)) return;  // a watch already ended or removed
    if (event.mask & (kSelfEvents | IN_IGNORED)) {
      Remove(event.wd);
      changes.ended.push_back(event.wd);
    } else {
      changes.touched.push_back(event.wd);
    }
  }

  int fd_;
  std::set<int> live_;
};

}  // namespace

std::unique_ptr<DirectoryWatch> MakeDirectoryWatch() { return std::make_unique<InotifyWatch>(); }

}  // namespace brenko
