// terminal.exe under Wine and the headless brenko-terminal on Linux, on two
// modems of one modemsim line: each has a file for the other, each calls
// the other, and both files arrive byte for byte, with both logs showing
// the whole call. scripts/wine-run puts COM3 (number 5553) and COM4
// (number 5554) on modemsim when the Linux build is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using namespace ui_driver;
using wine_test::ReadWholeFile;
using wine_test::RunUnix;
using wine_test::WaitFor;
using wine_test::WriteWholeFile;

constexpr DWORD kCallLimitMs = 400000;

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// The Unix device Wine maps a COM port to.
std::string PortDevice(const char* name) {
  char device[MAX_PATH] = {};
  DWORD size = sizeof device;
  RegGetValueA(HKEY_LOCAL_MACHINE, "Software\\Wine\\Ports", name, RRF_RT_REG_SZ, nullptr, device,
               &size);
  return device;
}

StationRecord Peer(const char* name, const char* phone, const std::string& inbox,
                   const std::string& outbox) {
  StationRecord r = Station(name, inbox, outbox);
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

// The log lines of one station, texts without their time stamps.
std::vector<std::string> LogTexts(const std::string& log) {
  std::vector<std::string> texts;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    if (end - at > 11) texts.push_back(log.substr(at + 11, end - at - 11));
    at = end + 1;
  }
  return texts;
}

bool Logged(const std::string& log, const std::string& text) {
  for (const std::string& t : LogTexts(log))
    if (t == text) return true;
  return false;
}

class WindowsLinuxExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* modems = std::getenv("BRENKO_WINE_MODEMS");
    linuxProgram = std::string(SOURCE_DIR) + "/build/linux/brenko-terminal";
    if (!modems || std::strcmp(modems, "COM3=5553 COM4=5554") != 0 ||
        GetFileAttributesA(WindowsPath(linuxProgram).c_str()) == INVALID_FILE_ATTRIBUTES)
      GTEST_SKIP() << "no modemsim line or no Linux build: build the linux preset first";
    UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
    // Process ids repeat from one Wine prefix to the next: the name is
    // tried until a new one is found.
    for (unsigned serial = GetTickCount();; ++serial) {
      root = "/tmp/brenko-wine-exchange-" + std::to_string(serial);
      if (CreateDirectoryA(WindowsPath(root).c_str(), nullptr)) break;
      ASSERT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << root;
    }
    for (const char* dir : {"/linux", "/linux/in", "/linux/out", "/linux/xdg",
                            "/linux/xdg/brenko-terminal", "/windows-in", "/windows-out"})
      ASSERT_TRUE(CreateDirectoryA(WindowsPath(root + dir).c_str(), nullptr)) << dir;
  }

  void TearDown() override {
    // The Linux program is not Wine's to end: stop it by its process id.
    if (root.empty()) return;
    std::string cleanUp = HasFailure() ? "" : "; rm -rf " + root;
    RunUnix("kill $(cat " + root + "/linux/pid) 2>/dev/null" + cleanUp);
  }

  bool StartLinuxStation() {
    std::string dir = root + "/linux";
    if (!WriteWholeFile(WindowsPath(dir + "/xdg/brenko-terminal/ports"),
                        "COM1=" + PortDevice("COM4") + "\n"))
      return false;
    // timeout: a test that dies never leaves the program running for long.
    return RunUnix("cd " + dir + " && echo $$ > pid && XDG_CONFIG_HOME=" + dir +
                   "/xdg exec timeout 900 " + linuxProgram + " --dir " + dir +
                   " > out.txt 2> err.txt");
  }

  std::string root, linuxProgram;
};

TEST_F(WindowsLinuxExchange, AFileEachWayArrivesWholeAndBothLogsShowTheCall) {
  const std::string toLinux = RandomBytes(30000, 11), toWindows = RandomBytes(20000, 12);
  const std::string linuxDir = root + "/linux";

  // The Linux station calls the Windows one (5553) and is called on 5554.
  std::vector<StationRecord> linuxTable = {
      Peer("Windows", "5553", linuxDir + "/in", linuxDir + "/out")};
  ASSERT_TRUE(WriteWholeFile(WindowsPath(linuxDir + "/out/to-windows.bin"), toWindows));
  ASSERT_TRUE(WriteConfig(WindowsPath(linuxDir), LineSettings("COM1", 25), linuxTable));
  ASSERT_TRUE(StartLinuxStation());
  ASSERT_TRUE(WaitFor([&] {
    return ReadWholeFile(WindowsPath(linuxDir + "/out.txt")).find("Welcome to the Brenko Terminal") !=
           std::string::npos;
  })) << ReadWholeFile(WindowsPath(linuxDir + "/err.txt"));

  Terminal windows("exchange");
  const std::string inbox = WindowsPath(root + "/windows-in"), outbox = WindowsPath(root + "/windows-out");
  ASSERT_TRUE(WriteWholeFile(outbox + "\\to-linux.bin", toLinux));
  ASSERT_TRUE(WriteConfig(windows.dir(), LineSettings("COM3", 3), {Peer("Linux", "5554", inbox, outbox)}));
  ASSERT_TRUE(windows.Start());
  ASSERT_NE(windows.WaitUntilStarted(false), nullptr);

  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(WindowsPath(linuxDir + "/in/to-linux.bin")) == toLinux; },
                      kCallLimitMs));
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(inbox + "\\to-windows.bin") == toWindows; },
                      kCallLimitMs));
  // Delivered files leave their outboxes.
  EXPECT_TRUE(WaitFor([&] { return ReadWholeFile(outbox + "\\to-linux.bin") == "<missing>"; }));
  EXPECT_TRUE(WaitFor([&] {
    return ReadWholeFile(WindowsPath(linuxDir + "/out/to-windows.bin")) == "<missing>";
  }));

  const std::vector<std::string> wholeCall = {"Набор номера...", "Идентификация...",
                                              "Файл передан успешно", "Больше нет",
                                              "Прием данных...", "Файл успешно принят"};
  struct Station {
    const char* name;
    std::string log;
  } stations[] = {{"windows", windows.dir() + "\\term.log"},
                  {"linux", WindowsPath(linuxDir + "/term.log")}};
  for (const Station& s : stations) {
    SCOPED_TRACE(s.name);
    // The last line of each side's call may still be on its way.
    EXPECT_TRUE(WaitFor([&] {
      std::string log = ReadWholeFile(s.log);
      for (const std::string& text : wholeCall)
        if (!Logged(log, text)) return false;
      return true;
    })) << ReadWholeFile(s.log);
  }
}

}  // namespace
