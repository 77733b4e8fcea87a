// Where a stored port name ("COM1") lives on this system.
#pragma once
#include <string>

namespace brenko {

// The ports file: brenko-terminal/ports in the XDG configuration directory
// (XdgConfigHome). Empty when that is not known.
std::string PortsFilePath();

// The device for `name`: the ports file's line "NAME=/dev/..." when there is
// one (names compare without regard to case, as Windows does); otherwise
// COMn is /dev/ttyS(n-1) and any other name is /dev/NAME.
std::string SerialDevicePath(const char* name);

}  // namespace brenko
