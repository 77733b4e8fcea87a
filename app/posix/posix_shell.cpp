#include "app/posix/posix_shell.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "config/key_store.h"
#include "platform/files.h"
#include "platform/instance_lock.h"
#include "platform/posix/file_owner.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

namespace brenko {

std::string PosixShell::ResolvedDirectory() const {
  char resolved[PATH_MAX];
  if (requestedDir_.empty() || !realpath(requestedDir_.c_str(), resolved)) return {};
  return resolved;
}

// One copy per program directory: the lock is held for the whole run.
bool PosixShell::AnotherCopyRuns() {
  std::string dir = ResolvedDirectory();
  if (dir.empty()) return false;
  // A name not in CP1251 has no lock; ProgramDirectory then refuses it.
  std::string cp;
  if (!Utf8ToCp1251(dir, cp)) return false;
  return !TakeInstanceLock(cp.c_str(), instanceLock_);
}

bool PosixShell::ProgramDirectory(char* dir, int size) {
  std::string resolved = ResolvedDirectory();
  std::string cp;
  struct stat st;
  if (resolved.empty() || stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    directoryTrouble_ = "does not exist or is no directory";
  } else if (access(resolved.c_str(), W_OK) != 0) {
    directoryTrouble_ = "cannot be written (config.bin and term.log are kept there)";
  } else if (!Utf8ToCp1251(resolved, cp) || cp.empty() || int(cp.size()) >= size) {
    directoryTrouble_ = "has a name too long or not in CP1251";
  } else {
    std::memcpy(dir, cp.c_str(), cp.size() + 1);
    return true;
  }
  return false;
}

namespace {

// The reason an administrator acts on: most often a file another user
// wrote (brenko-config run as root) that the service's user may not open.
std::string WhyUnopenable(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return {};
  }
  int error = errno;
  std::string why = std::string(": ") + (error == EACCES ? "permission denied" : std::strerror(error));
  struct stat st;
  if (error == EACCES && stat(path.c_str(), &st) == 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
    why += " (it belongs to " + OwnerText(st.st_uid, st.st_gid) + ", mode " + mode + "; this program runs as " +
           OwnerText(geteuid(), getegid()) + ")";
  }
  return why;
}

}  // namespace

bool PosixShell::GoesOnDespite(StartProblem problem, const Configuration& config) {
  const std::string& dir = requestedDir_;
  std::string configPath = JoinPath(Cp1251ToUtf8(config.programDir), "config.bin");
  switch (problem) {
    case StartProblem::NoProgramDirectory:
      Refuse(kExitNoInput, "the program directory " + dir + " " + directoryTrouble_);
      break;
    case StartProblem::ConfigUnreadable:
      Refuse(kExitNoInput, configPath + " cannot be opened" + WhyUnopenable(configPath));
      break;
    case StartProblem::ConfigDamaged:
      Refuse(kExitDataError, configPath + " is damaged, cut short, or scrambled with another key than the one in " +
                                 KeyStoreName(config.programDir));
      break;
  }
  return false;
}

void PosixShell::Refuse(int status, const std::string& why) {
  exitStatus_ = status;
  std::fprintf(stderr, "brenko-terminal: %s; not started\n", why.c_str());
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
