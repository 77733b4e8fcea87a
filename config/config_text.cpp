/*
 * Gathers a file's bytes in pieces of up to 4096 into the caller's string, which is emptied first.
 */
#include "config/config_text.h"

#include <memory>

#include "config/busy_patience.h"
#include "platform/files.h"

namespace brenko {

bool ReadConfigText(const std::string& path, std::string& text) {
  text.clear();
  if (!PathExists(path.c_str())) return true;
  std::unique_ptr<FileHandle> file =
      OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read, false, kConfigBusyPatienceMs);
  if (!file) return false;
  char buf[4096];
  for (int n; (n = file->Read(buf, sizeof buf)) != 0;) {
    // Pieces read before the error stay in `text`, so false means its content is incomplete.
    if (n < 0) return false;
    text.append(buf, size_t(n));
  }
  return true;
}

}  // namespace brenko
