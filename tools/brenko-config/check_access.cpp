#include "tools/brenko-config/check_access.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/file_owner.h"
#include "platform/text.h"
#endif

namespace brenko {

#ifdef _WIN32
// The Windows program runs as the user who logs on; that user's rights to
// its own directories are not in doubt, and ACLs are another matter.
bool MayWriteDirectory(const char*) { return true; }

std::string CurrentUserText() { return "this user"; }

bool SameDirectory(const char* a, const char* b) {
  char fa[MAX_PATH], fb[MAX_PATH];
  if (!GetFullPathNameA(a, MAX_PATH, fa, nullptr) || !GetFullPathNameA(b, MAX_PATH, fb, nullptr))
    return lstrcmpiA(a, b) == 0;
  std::string x = fa, y = fb;
  while (x.size() > 3 && x.back() == '\\') x.pop_back();
  while (y.size() > 3 && y.back() == '\\') y.pop_back();
  return lstrcmpiA(x.c_str(), y.c_str()) == 0;
}
#else
bool MayWriteDirectory(const char* dir) { return access(Cp1251ToUtf8(dir).c_str(), W_OK | X_OK) == 0; }

std::string CurrentUserText() { return OwnerText(geteuid(), getegid()); }

bool SameDirectory(const char* a, const char* b) {
  char ra[PATH_MAX], rb[PATH_MAX];
  if (realpath(Cp1251ToUtf8(a).c_str(), ra) && realpath(Cp1251ToUtf8(b).c_str(), rb))
    return std::string(ra) == rb;
  return std::string(a) == b;
}
#endif

}  // namespace brenko
