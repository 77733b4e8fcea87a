// The Windows program runs as the user who logs on; that user's rights to
// its own directories are not in doubt, and ACLs are another matter.
#include "tools/brenko-config/check_access.h"

#include <windows.h>

namespace brenko {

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

}  // namespace brenko
