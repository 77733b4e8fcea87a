// Maps stored port names to devices through the ports file, as Wine does.
#include "platform/posix/port_names.h"

#include <strings.h>

#include <cctype>
#include <fstream>

#include "platform/files.h"
#include "platform/posix/rfc2217_port.h"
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

enum class PortsLine { Pair, Nothing, Unreadable };

// One line of the ports file: a pair into `name` and `device`, a blank
// line or comment, or something else.
PortsLine ParsePortsLine(const std::string& line, std::string& name, std::string& device) {
  std::string text = Trim(line);
  if (text.empty() || text[0] == '#') return PortsLine::Nothing;
  size_t eq = text.find('=');
  if (eq == std::string::npos) return PortsLine::Unreadable;
  name = Trim(text.substr(0, eq));
  device = Trim(text.substr(eq + 1));
  return name.empty() || device.empty() ? PortsLine::Unreadable : PortsLine::Pair;
}

bool LookUpPortsFile(const std::string& name, const char* programDir, std::string& device) {
  std::string path = PortsFilePath(programDir);
  if (path.empty()) return false;
  std::ifstream in(path);
  std::string line, lineName;
  while (std::getline(in, line)) {
    if (ParsePortsLine(line, lineName, device) == PortsLine::Pair && strcasecmp(lineName.c_str(), name.c_str()) == 0)
      return true;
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

std::vector<PortsFileProblem> PortsFileProblems(const char* programDir) {
  std::vector<PortsFileProblem> problems;
  std::string path = PortsFilePath(programDir);
  if (path.empty()) return problems;
  std::ifstream in(path);
  std::string line, name, device;
  for (int number = 1; std::getline(in, line); ++number) {
    if (ParsePortsLine(line, name, device) == PortsLine::Unreadable) problems.push_back({path, number, Trim(line)});
  }
  return problems;
}

std::string SerialDevicePath(const char* name, const char* programDir) {
  std::string stored = name;
  std::string device;
  // A line of lines.opt may name a network serial port itself.
  if (IsRfc2217Address(stored)) return stored;
  if (LookUpPortsFile(stored, programDir, device)) return device;
  if (int n = ComNumber(stored)) return "/dev/ttyS" + std::to_string(n - 1);
  return "/dev/" + Cp1251ToUtf8(stored);
}

}  // namespace brenko
