#include "tools/brenko-config/program_file.h"

#include "platform/files.h"

namespace brenko {

std::string StationProgramFile(const std::string& dir) { return JoinPath(dir, "terminal.exe"); }

// No service runs the station on Windows: the autostart entry does.
bool ServiceUnitInstalled() { return false; }

}  // namespace brenko
