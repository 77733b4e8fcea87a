// The lock of one far station for the length of a call, on a file of its
// own that several lines, and several hosts sharing the station set, take
// in turn. A lock of the file system (an open-file-description fcntl lock
// on POSIX, LockFileEx on Windows), never tried twice and never waited
// for: it goes with the open file, so a second open of the same file in
// the same process conflicts as another host's does, and a holder that
// dies leaves nothing behind. The file means nothing by itself: it is
// created once and never deleted, so nobody races an unlink.
#pragma once
#include <memory>
#include <string>

namespace brenko {

// Held while it exists; dropped by its destruction.
class StationLock {
 public:
  virtual ~StationLock() = default;
};

// Tries the lock at `lockPath` (CP1251) once, creating the file when it is
// missing. nullptr when another holds it (`why` empty) or when the file
// cannot be opened or locked (`why` set).
std::unique_ptr<StationLock> TryStationLock(const char* lockPath, std::string& why);

}  // namespace brenko
