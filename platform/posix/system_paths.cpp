/*
 * Finds station files and the program's own path. A station file is looked for in the program
 * directory first, then under XdgConfigHome(); the fallback path is returned without checking that
 * the file exists.
 */
#include "platform/posix/system_paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"

namespace brenko {

std::string XdgConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(home, ".config");
  return {};
}

std::string StationFilePath(const char* programDir, const char* name) {
  if (programDir && programDir[0]) {
    std::string own = JoinPath(Cp1251ToUtf8(programDir), name);
    struct stat st;
    // Only a regular file counts, so a directory of that name leads to the fallback.
    if (stat(own.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return own;
  }
  std::string home = XdgConfigHome();
  if (home.empty()) return {};
  return JoinPath(JoinPath(home, "brenko-terminal"), name);
}

std::string ProgramSystemPath() {
  char raw[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", raw, sizeof raw - 1);
  if (n <= 0) return {};
  return std::string(raw, size_t(n));
}

}  // namespace brenko
