#include "tools/brenko-config/default_directory.h"

#include <cerrno>
#include <cstring>

#include "platform/posix/system_paths.h"
#include "platform/text.h"
#include "tools/brenko-config/tool_session.h"

namespace brenko {

// As the Linux program's: the user's data directory, made when missing, and
// never the tool's own directory (installed, /usr/bin).
bool DefaultDirectory(std::string& dir) {
  std::string system = DefaultProgramDirectory();
  if (system.empty()) {
    Fail(0, "neither XDG_DATA_HOME nor HOME names a directory: name the program directory with --dir");
    return false;
  }
  if (!Utf8ToCp1251(system, dir)) {
    Fail(0, "the default directory has characters CP1251 lacks: name the program directory with --dir");
    return false;
  }
  if (!MakeDirectoryPath(system)) {
    Fail(0, "cannot make the default directory " + dir + ": " + std::strerror(errno) + "; name one with --dir");
    return false;
  }
  return true;
}
}  // namespace brenko
