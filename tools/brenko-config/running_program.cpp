#include "tools/brenko-config/running_program.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/text.h"
#endif

namespace brenko {

#ifdef _WIN32
// terminal.exe keeps no lock file: it finds another copy by its window.
bool ProgramHoldsDirectory(const std::string&) { return false; }
#else
bool ProgramHoldsDirectory(const std::string& dir) {
  const std::string path = Cp1251ToUtf8(JoinPath(dir, ".brenko-terminal.lock"));
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A shared lock, let go at once: it conflicts with the program's
  // exclusive one only. A copy starting in that instant would take us for
  // another copy of itself, so it is held no longer than the call.
  bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}
#endif

}  // namespace brenko
