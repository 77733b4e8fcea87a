/*
 * Works out which program file belongs to a directory, and looks for the service's unit in three
 * fixed places.
 */
#include "tools/brenko-config/program_file.h"

#include "platform/files.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

namespace brenko {

std::string StationProgramFile(const std::string& dir) {
  std::string tool = ProgramSystemPath();
  // "/usr/bin/brenko-config" gives "/usr/bin/brenko-terminal". The result is used only if that
  // file exists and its path fits CP1251.
  std::string beside = tool.substr(0, tool.rfind('/') + 1) + "brenko-terminal";
  std::string cp;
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

}  // namespace brenko
