// terminal.exe under Wine and the headless brenko-terminal on Linux, on two
// modems of one modemsim line: each has a file for the other, the Windows
// station calls, and both files arrive byte for byte in that one call, both
// ways at once, with both logs showing the whole call in the extended
// transfer. scripts/wine-run puts COM3 (number 5553) and COM4
// (number 5554) on modemsim when the Linux build is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/win32/linux_station.h"
#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using namespace ui_driver;
using wine_test::LineSettings;
using wine_test::LinuxStation;
using wine_test::Peer;
using wine_test::ReadWholeFile;
using wine_test::WaitFor;
using wine_test::WriteWholeFile;

constexpr DWORD kCallLimitMs = 400000;

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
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

int TimesLogged(const std::string& log, const std::string& text) {
  int n = 0;
  for (const std::string& t : LogTexts(log)) n += t == text;
  return n;
}

bool Logged(const std::string& log, const std::string& text) { return TimesLogged(log, text) > 0; }

bool LoggedStarting(const std::string& log, const std::string& start) {
  for (const std::string& t : LogTexts(log))
    if (t.compare(0, start.size(), start) == 0) return true;
  return false;
}

class WindowsLinuxExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linuxStation.unavailable().empty()) GTEST_SKIP() << linuxStation.unavailable();
    UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
    for (const char* dir : {"/windows-in", "/windows-out"})
      ASSERT_TRUE(CreateDirectoryA(WindowsPath(linuxStation.root() + dir).c_str(), nullptr)) << dir;
  }
  void TearDown() override {
    if (HasFailure()) linuxStation.KeepFiles();
  }

  LinuxStation linuxStation{SOURCE_DIR};
};

TEST_F(WindowsLinuxExchange, AFileEachWayArrivesWholeAndBothLogsShowTheCall) {
  // The file to Linux takes many windows of the extended transfer.
  const std::string toLinux = RandomBytes(200000, 11), toWindows = RandomBytes(20000, 12);
  const std::string linuxDir = linuxStation.dir();

  // The Linux station is called on 5554 and never calls (no window): its
  // file goes in the Windows station's call.
  ASSERT_TRUE(WriteWholeFile(WindowsPath(linuxDir + "/out/to-windows.bin"), toWindows));
  brenko::StationRecord windowsPeer = Peer("Windows", "5553", linuxDir + "/in", linuxDir + "/out");
  windowsPeer.windowEndHour = windowsPeer.windowEndMinute = 0;
  ASSERT_TRUE(linuxStation.Start({windowsPeer}, LineSettings("COM1", 25))) << linuxStation.Output();

  Terminal windows("exchange");
  const std::string inbox = WindowsPath(linuxStation.root() + "/windows-in");
  const std::string outbox = WindowsPath(linuxStation.root() + "/windows-out");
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

  // Each side sent and received in the one call.
  const std::vector<std::string> both = {"Файл передан успешно", "Больше нет", "Файл успешно принят"};
  struct Station {
    const char* name;
    std::string log;
    std::vector<std::string> role;
  } stations[] = {{"windows", windows.dir() + "\\term.log", {"Набор номера...", "Идентификация..."}},
                  {"linux", WindowsPath(linuxDir + "/term.log"), {"Прием данных..."}}};
  for (const Station& s : stations) {
    SCOPED_TRACE(s.name);
    // The last line of each side's call may still be on its way.
    EXPECT_TRUE(WaitFor([&] {
      std::string log = ReadWholeFile(s.log);
      for (const auto* texts : {&both, &s.role})
        for (const std::string& text : *texts)
          if (!Logged(log, text)) return false;
      return true;
    })) << ReadWholeFile(s.log);
    // One call, extended on both sides; each sender tells the window and
    // frame it reached.
    const std::string log = ReadWholeFile(s.log);
    EXPECT_EQ(TimesLogged(log, "Протокол: расширенный"), 1) << log;
    EXPECT_EQ(TimesLogged(log, "Протокол: базовый"), 0) << log;
    EXPECT_TRUE(LoggedStarting(log, "Окно: ")) << log;
  }
  EXPECT_FALSE(Logged(ReadWholeFile(WindowsPath(linuxDir + "/term.log")), "Набор номера..."));

  // The Windows program keeps the operator's view in its directory as the
  // Linux one does: the call in the history, the station's state, the page.
  const std::string dir = windows.dir();
  const auto holds = [&](const char* name, const char* text) {
    return WaitFor([&] { return ReadWholeFile(dir + "\\" + name).find(text) != std::string::npos; });
  };
  EXPECT_TRUE(holds("calls.jsonl", "\"result\":\"done\"")) << ReadWholeFile(dir + "\\calls.jsonl");
  EXPECT_TRUE(holds("status.json", "\"lastResult\":\"done\"")) << ReadWholeFile(dir + "\\status.json");
  EXPECT_NE(ReadWholeFile(dir + "\\status.html").find("<html"), std::string::npos);
}

}  // namespace
