// What a stored port name ("COM1") leads to on this system, as the user
// running the tool would meet it (the check runs as the service's user).
#pragma once
#include <string>
#include <vector>

namespace brenko {

enum class PortState {
  Usable,      // a terminal device this user may open
  Missing,     // no such device (yet: a USB modem may be plugged in later)
  NotTty,      // something that is no terminal: no modem ever answers there
  Forbidden,   // this user may not open it
  Busy,        // another program holds it
  Failed,      // any other refusal; `reason` says which
  Network,     // an RFC 2217 server's port, which the check does not call
};

struct PortProbe {
  std::string device;  // what the name maps to, for the message
  PortState state = PortState::Missing;
  std::string reason;  // the system's words, and for Forbidden the device's owner
};

// Looks at the device for the station in `programDir`. On POSIX it is opened
// for a moment, as the program opens it, without waiting for carrier.
PortProbe ProbePort(const char* portName, const char* programDir);

// "FILE line N: TEXT" for each line of the ports file that the lookup
// passes over (none on Windows, which has no ports file).
std::vector<std::string> PortsFileLinesPassedOver(const char* programDir);

}  // namespace brenko
