// A lock that every process changing the shared files of one directory
// takes, from its read of a file to the replacement that follows: a save
// replaces the file by a rename, so the lock lives on a file of its own that
// is created once and never deleted or replaced. A byte-range lock of the
// system (an open-file-description fcntl lock, LockFileEx on Windows): it
// goes with the holder, so a writer that dies leaves nothing to clear.
#pragma once
#include <memory>
#include <string>

namespace brenko {

enum class LockKind {
  Shared,     // reading files that belong together (config.bin with its key)
  Exclusive,  // a read, a change and the replacement
};

// Held while it exists; dropped by its destruction.
class UpdateLock {
 public:
  virtual ~UpdateLock() = default;
};

// Takes the lock at `lockPath` (CP1251), creating the file (empty, owner
// only, given to the owner of its directory when the superuser creates it)
// when missing. Waits up to `patienceMs` for other holders. nullptr, with
// `why` set, when it cannot be had. A shared lock whose file cannot be
// created (a directory this user may only read) is granted without one:
// with no lock file no writer has run, and each file is read whole anyway.
std::unique_ptr<UpdateLock> TakeUpdateLock(const char* lockPath, LockKind kind, int patienceMs,
                                           std::string& why);

}  // namespace brenko
