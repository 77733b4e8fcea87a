// Where a stored port name ("COM1") lives on this system.
#pragma once
#include <string>
#include <vector>

namespace brenko {

// The ports file of the station in `programDir`: its own `ports` file when
// it has one, else brenko-terminal/ports in the XDG configuration directory
// (StationFilePath). Empty when that is not known.
std::string PortsFilePath(const char* programDir);

// The device for `name`: the ports file's line "NAME=/dev/..." when there is
// one (names compare without regard to case, as Windows does); otherwise
// COMn is /dev/ttyS(n-1) and any other name is /dev/NAME.
std::string SerialDevicePath(const char* name, const char* programDir);

// The lines of the ports file that are neither a NAME=DEVICE pair, nor
// blank, nor a comment ('#'): the lookup passes over them, and a port then
// falls back to its default device, so they are reported.
struct PortsFileProblem {
  std::string path;  // the ports file (UTF-8)
  int line = 0;      // from 1
  std::string text;
};
std::vector<PortsFileProblem> PortsFileProblems(const char* programDir);

}  // namespace brenko
