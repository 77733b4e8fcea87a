/*
 * Tells whether a directory can be written, who is running the tool and whether two paths are one
 * directory. Paths come in CP1251 and are converted for the system calls.
 */
#include "tools/brenko-config/check_access.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/file_owner.h"
#include "platform/text.h"

namespace brenko {

bool MayWriteDirectory(const char* dir) { return access(Cp1251ToUtf8(dir).c_str(), W_OK | X_OK) == 0; }

std::string CurrentUserText() { return OwnerText(geteuid(), getegid()); }

bool SameDirectory(const char* a, const char* b) {
  char ra[PATH_MAX], rb[PATH_MAX];
  if (realpath(Cp1251ToUtf8(a).c_str(), ra) && realpath(Cp1251ToUtf8(b).c_str(), rb))
    return std::string(ra) == rb;
  // When either path cannot be resolved, for instance because it does not exist, only identical
  // spellings count as the same.
  return std::string(a) == b;
}

}  // namespace brenko
