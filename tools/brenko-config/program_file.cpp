/*
 * Picks the station program's path and looks for its service unit; the POSIX build probes the file
 * system on each call, while the Windows build probes nothing.
 */
#include "tools/brenko-config/program_file.h"

#include "platform/files.h"
#ifndef _WIN32
#include "platform/posix/system_paths.h"
#include "platform/text.h"
#endif

namespace brenko {

#ifdef _WIN32
std::string StationProgramFile(const std::string& dir) { return JoinPath(dir, "terminal.exe"); }

bool ServiceUnitInstalled() { return false; }
#else
std::string StationProgramFile(const std::string& dir) {
  std::string tool = ProgramSystemPath();
  std::string beside = tool.substr(0, tool.rfind('/') + 1) + "brenko-terminal";
  std::string cp;
  // An empty tool path would leave `beside` a bare relative name, so it is ruled out before the
  // probe. A path that CP1251 cannot hold falls back to `dir`.
  if (!tool.empty() && PathExists(beside.c_str()) && Utf8ToCp1251(beside, cp)) return cp;
  return JoinPath(dir, "brenko-terminal");
}

bool ServiceUnitInstalled() {
  for (const char* unit : {"/lib/systemd/system/brenko-terminal.service",
                           "/usr/lib/systemd/system/brenko-terminal.service",
                           "/etc/systemd/system/brenko-terminal.service"})
    if (PathExists(unit)) return true;
  return false;
}
#endif

}  // namespace brenko
