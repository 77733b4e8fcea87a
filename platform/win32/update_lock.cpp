// The update lock on Windows: LockFileEx on the lock file's first byte,
// tried again until the patience runs out (LockFileEx itself waits without
// limit or not at all).
#include "platform/update_lock.h"

#include <windows.h>

namespace brenko {

namespace {

class Win32UpdateLock : public UpdateLock {
 public:
  explicit Win32UpdateLock(HANDLE h) : h_(h) {}
  ~Win32UpdateLock() override {
    OVERLAPPED at{};
    UnlockFileEx(h_, 0, 1, 0, &at);
    CloseHandle(h_);
  }

 private:
  HANDLE h_;
};

}  // namespace

std::unique_ptr<UpdateLock> TakeUpdateLock(const char* lockPath, LockKind kind, int patienceMs,
                                           std::string& why) {
  HANDLE h = CreateFileA(lockPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (kind == LockKind::Shared && error == ERROR_ACCESS_DENIED) return std::make_unique<UpdateLock>();
    why = "cannot open the lock file " + std::string(lockPath) + " (error " + std::to_string(error) + ")";
    return nullptr;
  }
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  const ULONGLONG deadline = GetTickCount64() + ULONGLONG(patienceMs > 0 ? patienceMs : 0);
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(h, flags, 0, 1, 0, &at)) return std::make_unique<Win32UpdateLock>(h);
    DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      why = "cannot lock " + std::string(lockPath) + " (error " + std::to_string(error) + ")";
      break;
    }
    if (GetTickCount64() >= deadline) {
      why = "another program has held " + std::string(lockPath) + " for " + std::to_string(patienceMs / 1000) +
            " s; nothing was written (try again)";
      break;
    }
    Sleep(5);
  }
  CloseHandle(h);
  return nullptr;
}

}  // namespace brenko
