// Which program the configuration in a directory is for: the file the
// autostart entry starts, and whether the system runs it as a service.
#pragma once
#include <string>

namespace brenko {

// The program file for the station in `dir` (CP1251): on Windows
// terminal.exe in that directory; on POSIX the brenko-terminal installed
// beside this tool when there is one (a package puts both in one place),
// else brenko-terminal in `dir`.
std::string StationProgramFile(const std::string& dir);

// True when the system has the program's service unit: at boot the service
// starts the station, not a desktop log-on.
bool ServiceUnitInstalled();

}  // namespace brenko
