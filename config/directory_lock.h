// The program directory's update lock: whoever reads config.bin, its key or
// stations.opt to change and write them back holds it from the read to the
// replacement, so two writers never lose each other's work; a start-up or a
// reload holds it shared, so it reads the key and config.bin of one save.
// Files added later that two programs change take the same lock.
// (Not .brenko-terminal.lock: that one says which program runs on the
// directory, and is held for the whole run.)
#pragma once
#include <memory>
#include <string>

#include "platform/update_lock.h"

namespace brenko {

inline constexpr char kDirectoryLockFileName[] = "config.lock";
// A holder keeps the lock for milliseconds; one that keeps it this long is
// stuck, and the writer says so rather than wait on.
inline constexpr int kDirectoryLockPatienceMs = 10000;

// The lock of `programDir` (CP1251); nullptr, with `why` set, when it cannot
// be had in `patienceMs`.
std::unique_ptr<UpdateLock> LockProgramDirectory(const char* programDir, LockKind kind, std::string& why,
                                                 int patienceMs = kDirectoryLockPatienceMs);

}  // namespace brenko
