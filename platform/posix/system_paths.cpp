/*
 * Works out where a station's files live from the program directory, the environment and the
 * password database. StationFilePath tries its candidates in a fixed order and ends with
 * XdgConfigHome; the path lookups return an empty string when no location is known. Only
 * MakeDirectoryPath changes the file system.
 */
#include "platform/posix/system_paths.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"

namespace brenko {

std::string XdgConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative or empty value is passed over, so the result never depends on the working
  // directory.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(home, ".config");
  return {};
}

namespace {

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string StationFilePath(const char* programDir, const char* name) {
  if (programDir && programDir[0]) {
    std::string dir = Cp1251ToUtf8(programDir);
    std::string own = JoinPath(dir, name);
    if (IsFile(own)) return own;
    // Another user's station (root configuring a service's directory): that
    // user's file, which the station itself reads, or else one of the
    // directory's own; never the editor's home.
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && st.st_uid != geteuid()) {
      const passwd* owner = getpwuid(st.st_uid);
      if (owner && owner->pw_dir && owner->pw_dir[0] == '/') {
        std::string theirs = JoinPath(JoinPath(JoinPath(owner->pw_dir, ".config"), "brenko-terminal"), name);
        if (IsFile(theirs)) return theirs;
      }
      // Returned even though IsFile has just failed for it, so the caller still gets a path inside
      // the station's directory.
      return own;
    }
  }
  std::string home = XdgConfigHome();
  if (home.empty()) return {};
  return JoinPath(JoinPath(home, "brenko-terminal"), name);
}

std::string DefaultProgramDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return JoinPath(xdg, "brenko-terminal");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return JoinPath(JoinPath(home, ".local/share"), "brenko-terminal");
  return {};
}

bool MakeDirectoryPath(const std::string& dir) {
  // The search starts at 1 to skip the root slash: "/a/b" makes "/a" first, then, with slash at
  // npos, the whole "/a/b".
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

std::string ProgramSystemPath() {
  char raw[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the count n.
  ssize_t n = readlink("/proc/self/exe", raw, sizeof raw - 1);
  if (n <= 0) return {};
  return std::string(raw, size_t(n));
}

}  // namespace brenko
