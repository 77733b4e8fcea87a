// Maps stored port names to devices through the ports file, as Wine does.
#include "platform/posix/port_names.h"

#include <strings.h>

#include <cctype>
#include <fstream>

#include "platform/files.h"
#include "platform/posix/system_paths.h"
#include "platform/text.h"

namespace brenko {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The first line whose name matches and whose device is not empty wins. Lines without "=" are
// skipped, and a match with nothing after "=" lets the search go on. A file that cannot be opened
// fails the first getline, so the result is false.
bool LookUpPortsFile(const std::string& name, const char* programDir, std::string& device) {
  std::string path = PortsFilePath(programDir);
  if (path.empty()) return false;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (strcasecmp(Trim(line.substr(0, eq)).c_str(), name.c_str()) != 0) continue;
    device = Trim(line.substr(eq + 1));
    if (!device.empty()) return true;
  }
  return false;
}

// "COMn" with n >= 1 in decimal: the number, else 0.
int ComNumber(const std::string& name) {
  if (name.size() < 4 || strncasecmp(name.c_str(), "COM", 3) != 0) return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    // The bound is tested before the multiplication, so n can reach 1000009 at most (100000 * 10 +
    // 9) and the int cannot overflow. One more digit after that makes the whole name count as no
    // COM number.
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

std::string PortsFilePath(const char* programDir) { return StationFilePath(programDir, "ports"); }

std::string SerialDevicePath(const char* name, const char* programDir) {
  std::string stored = name;
  std::string device;
  if (LookUpPortsFile(stored, programDir, device)) return device;
  // COM1 becomes /dev/ttyS0. COM0 yields 0 and so falls through to /dev/COM0.
  if (int n = ComNumber(stored)) return "/dev/ttyS" + std::to_string(n - 1);
  return "/dev/" + Cp1251ToUtf8(stored);
}

}  // namespace brenko
