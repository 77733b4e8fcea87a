/*
 * Tells whether a port name leads to a device, through the DOS device names on Windows and stat
 * elsewhere, and hands back the name it looked up for the caller's messages.
 */
#include "tools/brenko-config/port_device.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>

#include "platform/posix/port_names.h"
#endif

namespace brenko {

#ifdef _WIN32
bool PortDeviceExists(const char* portName, const char*, std::string& device) {
  device = portName;
  char target[1024];
  return QueryDosDeviceA(portName, target, sizeof target) != 0;
}
#else
bool PortDeviceExists(const char* portName, const char* programDir, std::string& device) {
  device = SerialDevicePath(portName, programDir);
  struct stat st;
  return stat(device.c_str(), &st) == 0;
}
#endif

}  // namespace brenko
