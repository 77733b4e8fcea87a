// terminal.exe finds another copy of itself by its window: on Windows no
// lock file is made, and none is ever found held.
#include "platform/instance_lock.h"

namespace brenko {

bool TakeInstanceLock(const char*, std::unique_ptr<InstanceLock>& lock) {
  lock.reset();
  return true;
}

bool InstanceLockHeld(const char*) { return false; }

}  // namespace brenko
