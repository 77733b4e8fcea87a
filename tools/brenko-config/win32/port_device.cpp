/*
 * Counts a port as usable when Windows has a DOS device of that name, without opening it, and
 * reports no passed-over lines.
 */
#include "tools/brenko-config/port_device.h"

#include <windows.h>

namespace brenko {

PortProbe ProbePort(const char* portName, const char*) {
  PortProbe probe;
  probe.device = portName;
  char target[1024];
  probe.state = QueryDosDeviceA(portName, target, sizeof target) != 0 ? PortState::Usable : PortState::Missing;
  return probe;
}

std::vector<std::string> PortsFileLinesPassedOver(const char*) { return {}; }

}  // namespace brenko
