// The single-instance lock of a program directory: the headless program
// holds it for its whole run, so that a second copy started on the same
// directory, and brenko-config, can tell that one runs. terminal.exe finds
// another copy by its window instead and keeps no lock file, so on Windows
// the lock is never held.
#pragma once
#include <memory>

namespace brenko {

inline constexpr char kInstanceLockFileName[] = ".brenko-terminal.lock";

// Held while it exists; dropped by its destruction.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

// Takes the lock of `programDir` (CP1251), creating its file. False when
// another process holds it. True otherwise, with the lock in `lock`, or
// none when its file cannot be made: a copy then runs unguarded rather
// than not at all.
bool TakeInstanceLock(const char* programDir, std::unique_ptr<InstanceLock>& lock);

// Whether a running program holds the lock of `programDir` (CP1251). The
// file is never created here.
bool InstanceLockHeld(const char* programDir);

}  // namespace brenko
