// Whether a stored port name ("COM1") names a device on this system.
#pragma once
#include <string>

namespace brenko {

// True when the device exists; `device` gets what the name maps to, for
// the message.
bool PortDeviceExists(const char* portName, std::string& device);

}  // namespace brenko
