// Files and directories on POSIX. Paths arrive as CP1251 and are converted
// to UTF-8 here; "not shared" is an exclusive advisory lock (flock), so two
// programs of ours never hold the same file at once.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_owner.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

namespace brenko {

namespace {

std::string SystemPath(const char* path) { return Cp1251ToUtf8(path); }

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.size = int64_t(st.st_size);
  stamp.modified = Nanoseconds(st.st_mtim);
  return stamp;
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  static_cast<FileStamp&>(id) = StampOf(st);
  id.volume = uint64_t(st.st_dev);
  id.file = uint64_t(st.st_ino);
  return id;
}

class PosixFile : public FileHandle {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(fd_); }
  int Read(void* buf, int n) override {
    for (;;) {
      ssize_t r = read(fd_, buf, size_t(n));
      if (r < 0 && errno == EINTR) continue;
      return int(r);
    }
  }
  int Write(const void* data, int n) override {
    const char* p = static_cast<const char*>(data);
    int done = 0;
    while (done < n) {
      ssize_t w = write(fd_, p + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return done ? done : -1;
      done += int(w);
    }
    return done;
  }
  bool Seek(int64_t offset) override { return lseek(fd_, off_t(offset), SEEK_SET) >= 0; }
  bool SeekEnd() override { return lseek(fd_, 0, SEEK_END) >= 0; }
  int64_t Size() override {
    struct stat st;
    return fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
  }
  bool Sync() override { return fdatasync(fd_) == 0; }
  bool Identify(FileIdentity& out) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    out = IdentityOf(st);
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileHandle> FileOfDescriptor(int fd) { return std::make_unique<PosixFile>(fd); }

// The entry's own type when the file system gives it; links (followed, as
// stat does) and unknown types take the stat call. A tick lists every
// station's directories, so a stat per entry is the larger part of its cost.
static bool IsDirectoryEntry(const std::string& base, const dirent& e) {
  if (e.d_type == DT_DIR) return true;
  if (e.d_type != DT_LNK && e.d_type != DT_UNKNOWN) return false;
  std::string full = JoinPath(base, e.d_name);
  struct stat st;
  return stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ListDirectory(const char* dir, const std::function<bool(const DirEntry&)>& visit) {
  std::string base = SystemPath(dir);
  DIR* d = opendir(base.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    DirEntry entry;
    entry.systemName = e->d_name;
    entry.isDirectory = IsDirectoryEntry(base, *e);
    entry.representable = Utf8ToCp1251(e->d_name, entry.name);
    if (!entry.representable) entry.name.clear();
    if (!visit(entry)) break;
  }
  closedir(d);
  return true;
}

// Takes the advisory lock, trying again until `deadline` while another
// holder has it.
static bool LockBy(int fd, int lock, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    if (flock(fd, lock | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Whether `path` still names the file open as `fd`: a replacement renamed
// over it while we waited for the lock leaves us holding the old one.
static bool StillNamed(int fd, const std::string& path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

std::unique_ptr<FileHandle> OpenFile(const char* path, FileOpen how, FileShare share,
                                     bool ownerOnly, int busyPatienceMs) {
  int flags = O_CLOEXEC;
  switch (how) {
    case FileOpen::ReadExisting: flags |= O_RDONLY; break;
    case FileOpen::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case FileOpen::CreateAlways: flags |= O_RDWR | O_CREAT; break;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(busyPatienceMs);
  std::string p = SystemPath(path);
  for (;;) {
    int fd = open(p.c_str(), flags, ownerOnly ? 0600 : 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      return nullptr;
    }
    int lock = share == FileShare::None ? LOCK_EX : LOCK_SH;
    if (!LockBy(fd, lock, deadline)) {
      close(fd);
      return nullptr;
    }
    if (busyPatienceMs > 0 && !StillNamed(fd, p) && std::chrono::steady_clock::now() < deadline) {
      close(fd);
      continue;
    }
    // Truncate only once the lock is ours, so a busy file is never emptied.
    if (how == FileOpen::CreateAlways && ftruncate(fd, 0) != 0) {
      close(fd);
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd);
  }
}

bool DeleteFilePath(const char* path) { return unlink(SystemPath(path).c_str()) == 0; }

// Writers on POSIX are not kept out (the lock is advisory), so the look and
// the unlink are two steps; what matters is that the look comes last.
Removal DeleteIfUnchanged(const char* path, const FileIdentity& expected) {
  const std::string p = SystemPath(path);
  struct stat st;
  if (stat(p.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? Removal::Missing : Removal::Failed;
  if (!(IdentityOf(st) == expected)) return Removal::Changed;
  if (unlink(p.c_str()) == 0) return Removal::Deleted;
  return errno == ENOENT ? Removal::Missing : Removal::Failed;
}

bool SinceLastWrite(const char* path, int64_t& ms) {
  struct stat st;
  timespec now;
  if (stat(SystemPath(path).c_str(), &st) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0)
    return false;
  ms = (Nanoseconds(now) - Nanoseconds(st.st_mtim)) / 1'000'000;
  return true;
}

bool CopyFileNoOverwrite(const char* from, const char* to) {
  int in = open(SystemPath(from).c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(SystemPath(to).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t r = read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) { ok = r == 0; break; }
    if (write(out, buf, size_t(r)) != r) { ok = false; break; }
  }
  close(in);
  ok = close(out) == 0 && ok;
  if (!ok) unlink(SystemPath(to).c_str());
  return ok;
}

// The rename is durable only once the directory that holds the name is.
static void SyncDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool RenameNoOverwrite(const char* from, const char* to) {
  std::string f = SystemPath(from), t = SystemPath(to);
  // A hard link fails when the target exists; then the old name goes.
  if (link(f.c_str(), t.c_str()) != 0) return false;
  unlink(f.c_str());
  // A receiver confirms a file once it is moved: the move must outlast a
  // power loss.
  SyncDirectoryOf(t);
  return true;
}

static bool WriteWhole(int fd, const void* data, int64_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t w = write(fd, p, size_t(size));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= w;
  }
  return true;
}


bool AppendToFile(const char* path, const std::string& bytes) {
  int fd = open(SystemPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) return false;
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  return close(fd) == 0 && n == ssize_t(bytes.size());
}

bool ReplaceFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs) {
  std::string why;
  return ReplaceFileContent(path, data, size, busyPatienceMs, why);
}

namespace {

// A content already made, as one piece.
std::function<bool(const ContentPieceSink&)> Whole(const void* data, int64_t size) {
  return [data, size](const ContentPieceSink& put) { return put(data, size_t(size)); };
}

// The process's file creation mask, read without setting it (umask() would
// change it for every thread for an instant).
mode_t CurrentUmask() {
  FILE* status = std::fopen("/proc/self/status", "r");
  unsigned mask = 022;
  if (!status) return mask;
  char line[128];
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
  std::fclose(status);
  return mode_t(mask);
}

bool Replace(const char* path, const std::function<bool(const ContentPieceSink&)>& make, int busyPatienceMs, bool shared,
             std::string& why) {
  std::string target = SystemPath(path);
  std::string temp = target + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  const bool isNew = !PathExists(path);
  bool written = TakeOwnerOf(fd, target, why) && (!shared || !isNew || fchmod(fd, 0644 & ~CurrentUmask()) == 0) &&
                 make([fd](const void* data, size_t size) { return WriteWhole(fd, data, int64_t(size)); }) &&
                 fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (!written) {
    if (why.empty()) why = std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  // A rename ignores the advisory lock; taking it first lets a reader that
  // holds the old file finish with it, as the unshared open does on Windows.
  int old = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(busyPatienceMs);
  bool replaced = (old < 0 || LockBy(old, LOCK_EX, deadline)) &&
                  rename(temp.c_str(), target.c_str()) == 0;
  if (replaced) {
    SyncDirectoryOf(target);
  } else {
    why = std::strerror(errno);
    unlink(temp.c_str());
  }
  if (old >= 0) close(old);
  return replaced;
}

}  // namespace

bool ReplaceFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs, std::string& why) {
  return Replace(path, Whole(data, size), busyPatienceMs, false, why);
}

bool ReplaceSharedFileContent(const char* path, const void* data, int64_t size, int busyPatienceMs) {
  std::string why;
  return Replace(path, Whole(data, size), busyPatienceMs, true, why);
}

bool ReplaceSharedFileContentBy(const char* path, const std::function<bool(const ContentPieceSink&)>& make,
                                int busyPatienceMs) {
  std::string why;
  return Replace(path, make, busyPatienceMs, true, why);
}

bool PathExists(const char* path) {
  struct stat st;
  return stat(SystemPath(path).c_str(), &st) == 0;
}

bool ReadFileStamp(const char* path, FileStamp& stamp) {
  struct stat st;
  if (stat(SystemPath(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  stamp = StampOf(st);
  return true;
}

bool IsDirectory(const char* path) {
  struct stat st;
  return stat(SystemPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const char* path, bool) {
  // Hidden on POSIX means a name beginning with a dot; the caller names it.
  return mkdir(SystemPath(path).c_str(), 0700) == 0 || errno == EEXIST;
}

bool ProgramFilePath(char* buf, size_t size) {
  std::string raw = ProgramSystemPath();
  if (raw.empty()) return false;
  std::string cp;
  if (!Utf8ToCp1251(raw, cp) || cp.size() + 1 > size) return false;
  std::memcpy(buf, cp.c_str(), cp.size() + 1);
  return true;
}

bool CurrentDirectory(char* buf, size_t size) {
  char raw[PATH_MAX];
  if (!getcwd(raw, sizeof raw)) return false;
  std::string cp;
  if (!Utf8ToCp1251(raw, cp) || cp.size() + 1 > size) return false;
  std::memcpy(buf, cp.c_str(), cp.size() + 1);
  return true;
}

bool ChangeDirectory(const char* dir) { return chdir(SystemPath(dir).c_str()) == 0; }

bool IsRootDirectory(const char* dir) { return std::strcmp(dir, "/") == 0; }

}  // namespace brenko
