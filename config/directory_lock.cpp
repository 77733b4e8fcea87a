/*
 * Turns a program directory into the path of its lock file and leaves the waiting to
 * TakeUpdateLock; a null or empty directory is refused first.
 */
#include "config/directory_lock.h"

#include "platform/files.h"

namespace brenko {

std::unique_ptr<UpdateLock> LockProgramDirectory(const char* programDir, LockKind kind, std::string& why,
                                                 int patienceMs) {
  if (!programDir || !programDir[0]) {
    why = "no program directory";
    return nullptr;
  }
  std::string path = JoinPath(programDir, kDirectoryLockFileName);
  return TakeUpdateLock(path.c_str(), kind, patienceMs, why);
}

}  // namespace brenko
