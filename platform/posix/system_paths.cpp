#include "platform/posix/system_paths.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"

namespace brenko {

std::string XdgConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(home, ".config");
  return {};
}

std::string ProgramSystemPath() {
  char raw[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", raw, sizeof raw - 1);
  if (n <= 0) return {};
  return std::string(raw, size_t(n));
}

}  // namespace brenko
