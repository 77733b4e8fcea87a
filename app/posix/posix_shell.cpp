#include "app/posix/posix_shell.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

namespace brenko {

std::string PosixShell::ResolvedDirectory() const {
  char resolved[PATH_MAX];
  if (!requestedDir_.empty()) {
    if (!realpath(requestedDir_.c_str(), resolved)) return {};
    return resolved;
  }
  std::string path = ProgramSystemPath();
  if (path.empty()) return {};
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// One copy per program directory: the lock is held for the whole run.
bool PosixShell::AnotherCopyRuns() {
  std::string dir = ResolvedDirectory();
  if (dir.empty()) return false;
  std::string lockPath = JoinPath(dir, ".brenko-terminal.lock");
  lockFd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return false;
  return flock(lockFd_, LOCK_EX | LOCK_NB) != 0;
}

bool PosixShell::ProgramDirectory(char* dir, int size) {
  std::string cp;
  if (!Utf8ToCp1251(ResolvedDirectory(), cp) || cp.empty() || int(cp.size()) >= size) return false;
  std::memcpy(dir, cp.c_str(), cp.size() + 1);
  return true;
}

void PosixShell::FormatBannerDate(char* out, int size) {
  // The month as the user's LC_TIME locale spells it (ru_RU gives the
  // genitive "декабря"), then the letter "г" right after the year.
  std::setlocale(LC_TIME, "");
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  char text[100];
  if (strftime(text, sizeof text, "%d %B %Y", &local) == 0) text[0] = 0;
  std::string cp;
  if (!Utf8ToCp1251(text, cp)) {
    std::setlocale(LC_TIME, "C");
    strftime(text, sizeof text, "%d %B %Y", &local);
    cp = text;
  }
  cp += "г";
  std::snprintf(out, size_t(size), "%s", cp.c_str());
}

}  // namespace brenko
