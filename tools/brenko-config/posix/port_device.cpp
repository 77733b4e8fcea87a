/*
 * Finds out what a port name leads to by mapping it to a device and opening that for a moment, and
 * lists the ports file's skipped lines. ProbePort goes from the cheapest test to the last: network
 * address, existence, opening, terminal. The first test that settles the state returns, and the
 * texts are meant for messages.
 */
#include "tools/brenko-config/port_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_owner.h"
#include "platform/posix/port_names.h"
#include "platform/posix/rfc2217_port.h"
#include "platform/text.h"

namespace brenko {

PortProbe ProbePort(const char* portName, const char* programDir) {
  PortProbe probe;
  probe.device = SerialDevicePath(portName, programDir);
  // A connection of the check's own would take the server's port from the
  // running program (or be refused while the program holds it).
  if (IsRfc2217Address(probe.device)) {
    probe.state = PortState::Network;
    return probe;
  }
  struct stat st;
  // The state is still Missing, its default, so a failed stat returns just that, with no reason.
  if (stat(probe.device.c_str(), &st) != 0) return probe;
  // O_NOCTTY keeps the device from becoming the tool's controlling terminal, and O_NONBLOCK keeps
  // open from waiting for carrier.
  int fd = open(probe.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since the calls that follow may change errno.
    int error = errno;
    probe.reason = std::strerror(error);
    probe.state = error == EACCES || error == EPERM ? PortState::Forbidden
                  : error == EBUSY                  ? PortState::Busy
                                                    : PortState::Failed;
    if (probe.state == PortState::Forbidden)
      probe.reason += " (it belongs to " + OwnerText(st.st_uid, st.st_gid) + "; this user is " +
                      OwnerText(geteuid(), getegid()) + ")";
    return probe;
  }
  probe.state = isatty(fd) ? PortState::Usable : PortState::NotTty;
  close(fd);
  return probe;
}

std::vector<std::string> PortsFileLinesPassedOver(const char* programDir) {
  std::vector<std::string> lines;
  for (const PortsFileProblem& p : PortsFileProblems(programDir)) {
    std::string path, text;
    // A path or text that cannot be converted is replaced by a fixed phrase, so the line number is
    // still reported.
    if (!Utf8ToCp1251(p.path, path)) path = "the ports file";
    if (!Utf8ToCp1251(p.text, text)) text = "(not CP1251)";
    lines.push_back(path + " line " + std::to_string(p.line) + ": \"" + text + "\"");
  }
  return lines;
}

}  // namespace brenko
