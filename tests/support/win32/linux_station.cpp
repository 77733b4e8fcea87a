#include "tests/support/win32/linux_station.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace wine_test {

namespace {

// The Unix device Wine maps a COM port to.
std::string PortDevice(const char* name) {
  char device[MAX_PATH] = {};
  DWORD size = sizeof device;
  RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Ports", name, RRF_RT_REG_SZ, nullptr, device,
               &size);
  return device;
}

std::string Windows(const std::string& unixPath) { return ui_driver::WindowsPath(unixPath); }

}  // namespace

StationRecord Peer(const char* name, const char* phone, const std::string& inbox,
                   const std::string& outbox) {
  StationRecord r = ui_driver::Station(name, inbox, outbox);
  std::strcpy(r.phone, phone);
  std::strcpy(r.login, "branch");
  std::strcpy(r.password, "secret");
  r.windowEndHour = 23;
  r.windowEndMinute = 59;
  return r;
}

SettingsBlock LineSettings(const char* port, int retryPause) {
  SettingsBlock s{};
  std::strcpy(s.portName, port);
  s.toneDial = 1;
  s.keepLog = 1;
  s.checkInterval = 1;
  s.answerRings = 1;
  s.retryPause = retryPause;
  return s;
}

LinuxStation::LinuxStation(const std::string& sourceDir)
    : program_(sourceDir + "/build/linux/brenko-terminal") {
  const char* modems = std::getenv("BRENKO_WINE_MODEMS");
  if (!modems || std::strcmp(modems, "COM3=5553 COM4=5554") != 0 ||
      GetFileAttributesA(Windows(program_).c_str()) == INVALID_FILE_ATTRIBUTES) {
    unavailable_ = "no modemsim line or no Linux build: build the linux preset first";
    return;
  }
  // Process ids repeat from one Wine prefix to the next: the name is tried
  // until a new one is found.
  for (unsigned serial = GetTickCount();; ++serial) {
    root_ = "/tmp/brenko-wine-station-" + std::to_string(serial);
    if (CreateDirectoryA(Windows(root_).c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      unavailable_ = "cannot make " + root_;
      root_.clear();
      return;
    }
  }
  for (const char* sub : {"/linux", "/linux/in", "/linux/out", "/linux/xdg", "/linux/xdg/brenko-terminal"})
    if (!CreateDirectoryA(Windows(root_ + sub).c_str(), nullptr)) unavailable_ = "cannot make " + root_ + sub;
}

LinuxStation::~LinuxStation() {
  // The Linux program is not Wine's to end: stop it by its process id.
  if (root_.empty()) return;
  std::string cleanUp = keepFiles_ ? "" : "; rm -rf " + root_;
  RunUnix("kill $(cat " + dir() + "/pid) 2>/dev/null" + cleanUp);
}

bool LinuxStation::Start(const std::vector<StationRecord>& table, const SettingsBlock& settings) {
  if (!unavailable_.empty()) return false;
  if (!WriteWholeFile(Windows(dir() + "/xdg/brenko-terminal/ports"), "COM1=" + PortDevice("COM4") + "\n"))
    return false;
  if (!ui_driver::WriteConfig(Windows(dir()), settings, table)) return false;
  // timeout: a test that dies never leaves the program running for long.
  if (!RunUnix("cd " + dir() + " && echo $$ > pid && XDG_CONFIG_HOME=" + dir() +
               "/xdg exec timeout 900 " + program_ + " --dir " + dir() + " > out.txt 2> err.txt"))
    return false;
  return WaitFor([&] {
    return ReadWholeFile(Windows(dir() + "/out.txt")).find("Welcome to the Brenko Terminal") !=
           std::string::npos;
  });
}

std::string LinuxStation::Output() const {
  return ReadWholeFile(Windows(dir() + "/out.txt")) + ReadWholeFile(Windows(dir() + "/err.txt"));
}

}  // namespace wine_test
