// The file on the line as the Windows station shows it, over modemsim: the
// headless Linux station calls and sends a file; the Windows program's
// objects run in this process, so the tray tip and the status panel are
// read straight from its window while the file comes in. scripts/wine-run
// puts COM3 (number 5553) and COM4 (number 5554) on modemsim when the Linux
// build is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "app/program.h"
#include "app/win32/main_window.h"
#include "app/win32/ui_state.h"
#include "app/win32/win32_front_end.h"
#include "tests/support/win32/linux_station.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using wine_test::LineSettings;
using wine_test::LinuxStation;
using wine_test::Peer;
using wine_test::ReadWholeFile;
using wine_test::WaitFor;

constexpr DWORD kCallLimitMs = 300000;

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::wstring WideTextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring FromCp1251(const char* text) {
  wchar_t wide[512] = {};
  MultiByteToWideChar(1251, 0, text, -1, wide, 512);
  return wide;
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The percent of a tip "Brenko Terminal - NAME N%..." for `name`, or -1.
int PercentIn(const std::wstring& tip, const std::wstring& name) {
  const std::wstring head = L"Brenko Terminal - " + name + L" ";
  if (tip.compare(0, head.size(), head) != 0) return -1;
  size_t sign = tip.find(L'%', head.size());
  if (sign == std::wstring::npos || sign == head.size()) return -1;
  return std::stoi(tip.substr(head.size(), sign - head.size()));
}

class TransferProgressOverModemsim : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!linuxStation.unavailable().empty()) GTEST_SKIP() << linuxStation.unavailable();
    ASSERT_TRUE(RegisterMainClass(GetModuleHandleA(nullptr)));
    ui.program = &program;
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleA(nullptr), false));
    inbox = wine_test::NewScratchDir("progress-in");
    ASSERT_FALSE(inbox.empty());
    program.config.settings = LineSettings("COM3", 3);
    program.config.UseStations({Peer("Linux", "5554", inbox, "")});
    const uint8_t defaults[52] = {};  // a port never configured: 57600 8N1
    ASSERT_TRUE(link.OpenPort("COM3", defaults));
    program.scheduler.StartAnswerThread();
  }

  void TearDown() override {
    if (HasFailure()) linuxStation.KeepFiles();
    // The answer thread leaves once the line is taken and its wait ends;
    // a wait still in its set-up commands starts again, so it is ended at
    // every look.
      program.scheduler.lineBusy = true;
    bool ended = PumpUntil([&] {
      link.waiting = 0;
      return program.scheduler.AnswerThreadsRunning() == 0;
    });
    EXPECT_TRUE(ended) << "the answer thread did not end";
      if (ui.mainWindow) DestroyWindow(ui.mainWindow);
    if (!ended) ExitProcess(1);  // it still uses the objects about to go
  }

  // Runs this thread's messages (the answer thread's reports arrive as
  // posted messages) until `done` or the limit.
  template <typename Done>
  static bool PumpUntil(Done done, DWORD limitMs = 60000) {
    return WaitFor([&] {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      return done();
    }, limitMs);
  }

  LinuxStation linuxStation{SOURCE_DIR};
  Win32FrontEnd frontEnd;
  ModemLink link;
  Program program{link, frontEnd};
  std::string inbox;
};

TEST_F(TransferProgressOverModemsim, TheTipAndThePanelShowThePercentWhileTheFileComesIn) {
  // Some 9 seconds on the simulated line (3360 bytes a second at most):
  // several reports, the later ones with the time left.
  std::mt19937 rng(7);
  std::string content(24000, '\0');
  for (char& c : content) c = char(rng());
  const std::string dir = linuxStation.dir();
  ASSERT_TRUE(wine_test::WriteWholeFile(WindowsPath(dir + "/out/отчет.bin"), content));
  ASSERT_TRUE(linuxStation.Start({Peer("Windows", "5553", dir + "/in", dir + "/out")},
                                 LineSettings("COM1", 25)))
      << linuxStation.Output();

  const std::wstring name = L"отчет.bin";
  std::set<std::wstring> tips;
  std::set<int> percents;
  bool estimated = false, panelShowedIt = false;
  bool arrived = PumpUntil([&] {
    std::wstring tip = ui.trayIcon.szTip;
    tips.insert(tip);
    int percent = PercentIn(tip, name);
    if (percent >= 0) {
      percents.insert(percent);
      estimated |= tip.find(L" сек)") != std::wstring::npos || tip.find(L" мин)") != std::wstring::npos;
    }
    // Both change together, on this thread: the panel's newest entry is
    // the tip's text after the program's name.
    panelShowedIt |= percent > 0 && percent < 100 &&
                     EndsWith(WideTextOf(ui.statusPanel), tip.substr(18) + L" \n ");
    return ReadWholeFile(inbox + "\\" + "отчет.bin") == content;
  }, kCallLimitMs);
  std::string seen;
  for (const std::wstring& t : tips) seen += testing::PrintToString(t) + "\n";
  ASSERT_TRUE(arrived) << linuxStation.Output();

  // Between the first and the last block: a percent neither 0 nor 100, and
  // once some seconds of data had come, the time left.
  EXPECT_TRUE(std::any_of(percents.begin(), percents.end(), [](int p) { return p > 0 && p < 100; }))
      << seen;
  EXPECT_TRUE(estimated) << seen;
  EXPECT_TRUE(panelShowedIt) << "the panel's newest entry never matched the tip\n" << seen;

  // The call over, the plain tip and the panel's own text are back, with
  // no transfer line among its entries.
  EXPECT_TRUE(PumpUntil([] { return std::wstring(ui.trayIcon.szTip) == L"Brenko Terminal"; }, kCallLimitMs))
      << testing::PrintToString(std::wstring(ui.trayIcon.szTip));
  char stored[kStatusCapacity];
  program.scheduler.CurrentStatus(stored);
  EXPECT_EQ(std::string(stored).find('%'), std::string::npos) << stored;
  EXPECT_TRUE(PumpUntil([&] {
    program.scheduler.CurrentStatus(stored);
    return WideTextOf(ui.statusPanel) == FromCp1251(stored);
  }));
}

}  // namespace
