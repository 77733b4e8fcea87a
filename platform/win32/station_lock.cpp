// The station lock on Windows: LockFileEx, exclusive and failing at once,
// on the file's first byte. The lock belongs to the handle, so a second
// handle of the same process conflicts, and SMB carries it to the server.
#include "platform/station_lock.h"

#include <windows.h>

namespace brenko {

namespace {

class Win32StationLock : public StationLock {
 public:
  explicit Win32StationLock(HANDLE h) : h_(h) {}
  ~Win32StationLock() override {
    OVERLAPPED at{};
    UnlockFileEx(h_, 0, 1, 0, &at);
    CloseHandle(h_);
  }

 private:
  HANDLE h_;
};

}  // namespace

std::unique_ptr<StationLock> TryStationLock(const char* lockPath, std::string& why) {
  why.clear();
  HANDLE h = CreateFileA(lockPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = "cannot open the lock file " + std::string(lockPath) + " (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  OVERLAPPED at{};
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return std::make_unique<Win32StationLock>(h);
  const DWORD error = GetLastError();
  if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
    why = "cannot lock " + std::string(lockPath) + " (error " + std::to_string(error) + ")";
  CloseHandle(h);
  return nullptr;
}

}  // namespace brenko
