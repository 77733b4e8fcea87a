#include "tools/brenko-config/default_directory.h"

#include "platform/files.h"
#include "tools/brenko-config/tool_session.h"

namespace brenko {

// The directory of the tool's own file, as the program finds its own.
bool DefaultDirectory(std::string& dir) {
  char path[1024];
  dir = ProgramFilePath(path, sizeof path) ? path : "";
  size_t cut = dir.find_last_of(kPathSeparator);
  if (cut == std::string::npos) {
    Fail(0, "cannot find the directory of brenko-config; name one with --dir");
    return false;
  }
  dir.resize(cut);
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += kPathSeparator;  // a root keeps it
  return true;
}

}  // namespace brenko
