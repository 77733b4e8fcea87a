// Whether a stored port name ("COM1") names a device on this system.
#pragma once
#include <string>

namespace brenko {

// True when the device exists for the station in `programDir`; `device`
// gets what the name maps to, for the message.
bool PortDeviceExists(const char* portName, const char* programDir, std::string& device);

}  // namespace brenko
