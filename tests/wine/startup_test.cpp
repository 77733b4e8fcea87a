// terminal.exe started under Wine: the first run in a fresh directory, a
// second copy while one runs, a program file in a drive's root, and the
// settings that change start-up. The test works the program's windows
// through the Win32 API and waits for them, never for a fixed time.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using ui_driver::TopWindows;
using ui_driver::WaitForTopWindow;
using wine_test::NewScratchDir;
using wine_test::ReadWholeFile;
using wine_test::WaitFor;

const char kClass[] = "Brenko terminal Class";
const char kTitle[] = "Brenko terminal";
const char kWelcome[] = "Welcome to the Brenko Terminal";

// The build gives a Unix path; Wine's Z: drive is the Unix root.
std::string TerminalExe() {
  std::string path = std::string("Z:") + TERMINAL_EXE_PATH;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::string PanelText(HWND mainWindow) {
  return TextOf(FindWindowExA(mainWindow, nullptr, "Static", nullptr));
}

std::string BannerDate() {
  char date[100] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_USE_ALT_CALENDAR, nullptr, "dd' 'MMMM' 'yyyy'г'", date,
                 sizeof date);
  return date;
}

class TerminalStart : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal");
    dir = NewScratchDir("start");
    elsewhere = NewScratchDir("cwd");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(CopyFileA(TerminalExe().c_str(), (dir + "\\terminal.exe").c_str(), TRUE))
        << TerminalExe();
  }

  void TearDown() override {
    for (PROCESS_INFORMATION& p : started) {
      if (WaitForSingleObject(p.hProcess, 0) == WAIT_TIMEOUT) {
        for (HWND w : TopWindows(p.dwProcessId, kClass, kTitle)) PostMessageA(w, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(p.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(p.hProcess, 1);
      }
      CloseHandle(p.hProcess);
      CloseHandle(p.hThread);
    }
  }

  // Starts `exe` with a working directory of its own, not the program's.
  PROCESS_INFORMATION Start(const std::string& exe) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION p{};
    std::string command = "\"" + exe + "\"";
    EXPECT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               elsewhere.c_str(), &si, &p));
    if (p.hProcess) started.push_back(p);
    return p;
  }

  // Closes the "Error open port" box the port-less start-up shows.
  void ClosePortBox(DWORD pid) {
    HWND box = WaitForTopWindow(pid, "#32770", "error");
    ASSERT_NE(box, nullptr);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }

  // The window once start-up has run to its end (the banner is shown).
  HWND WaitUntilStarted(DWORD pid) {
    HWND window = WaitForTopWindow(pid, kClass, kTitle);
    if (window) WaitFor([&] { return PanelText(window).find(kWelcome) != std::string::npos; });
    return window;
  }

  static DWORD ExitCodeAfterEnd(HANDLE process) {
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(process, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process, &code);
    return code;
  }

  std::string dir, elsewhere;
  std::vector<PROCESS_INFORMATION> started;
};

TEST_F(TerminalStart, FirstRunCreatesEmptyConfigAndKeyThenReportsThePort) {
  PROCESS_INFORMATION p = Start(dir + "\\terminal.exe");
  HWND box = WaitForTopWindow(p.dwProcessId, "#32770", "error");
  ASSERT_NE(box, nullptr);
  char text[64] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  EXPECT_STREQ(text, "Error open port");

  // The box is modal inside start-up: the window exists, still hidden, and
  // owns the box.
  HWND window = WaitForTopWindow(p.dwProcessId, kClass, kTitle);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetWindow(box, GW_OWNER), window);
  EXPECT_FALSE(IsWindowVisible(window));
  // In the program's directory, not the working directory it was given.
  EXPECT_EQ(ReadWholeFile(dir + "\\config.bin"), "");
  EXPECT_EQ(ReadWholeFile(elsewhere + "\\config.bin"), "<missing>");
  char key[16] = "unset";
  LONG size = sizeof key;
  EXPECT_EQ(RegQueryValueA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal\\BinValue", key, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(key, "");

  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_EQ(WaitUntilStarted(p.dwProcessId), window);
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
  std::string panel = PanelText(window);
  size_t date = panel.find(BannerDate() + " \n ");
  ASSERT_NE(date, std::string::npos) << panel;
  EXPECT_LT(date, panel.find(kWelcome));
  // No log was asked for.
  EXPECT_EQ(ReadWholeFile(dir + "\\term.log"), "<missing>");

  // Closing the window ends the program with the quit message's code.
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(ExitCodeAfterEnd(p.hProcess), 0u);
}

TEST_F(TerminalStart, SecondCopyEndsAtOnceAndLeavesTheFirstRunning) {
  PROCESS_INFORMATION first = Start(dir + "\\terminal.exe");
  ClosePortBox(first.dwProcessId);
  HWND window = WaitUntilStarted(first.dwProcessId);
  ASSERT_NE(window, nullptr);

  PROCESS_INFORMATION second = Start(dir + "\\terminal.exe");
  EXPECT_EQ(ExitCodeAfterEnd(second.hProcess), 0u);
  EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(TopWindows(0, kClass, kTitle).size(), 1u);
  EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(TerminalStart, ProgramInADriveRootUsesTheRootItself) {
  const std::string root = "C:\\";
  DeleteFileA((root + "config.bin").c_str());
  ASSERT_TRUE(CopyFileA(TerminalExe().c_str(), (root + "terminal.exe").c_str(), FALSE));
  PROCESS_INFORMATION p = Start(root + "terminal.exe");
  ClosePortBox(p.dwProcessId);
  ASSERT_NE(WaitUntilStarted(p.dwProcessId), nullptr);
  EXPECT_EQ(ReadWholeFile(root + "config.bin"), "");
}

// An unscrambled settings block (the key is empty) with three switches on.
void WriteSettings(const std::string& path) {
  uint8_t block[100] = {};
  auto set = [&](int offset, int32_t v) { std::memcpy(block + offset, &v, 4); };
  set(8, 1);   // keepLog
  set(12, 1);  // hideToTray
  set(16, 1);  // alwaysOnTop
  set(28, 60); // checkInterval
  ASSERT_TRUE(wine_test::WriteWholeFile(path, std::string(reinterpret_cast<char*>(block), 100)));
}

TEST_F(TerminalStart, StoredSettingsHideTheWindowKeepItOnTopAndWriteTheLog) {
  PROCESS_INFORMATION first = Start(dir + "\\terminal.exe");  // creates the empty key
  ClosePortBox(first.dwProcessId);
  HWND window = WaitUntilStarted(first.dwProcessId);
  ASSERT_NE(window, nullptr);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(ExitCodeAfterEnd(first.hProcess), 0u);

  WriteSettings(dir + "\\config.bin");
  PROCESS_INFORMATION p = Start(dir + "\\terminal.exe");
  ClosePortBox(p.dwProcessId);
  window = WaitUntilStarted(p.dwProcessId);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Every line is "hh:mm:ss - text\n"; the answer thread may log between
  // the banner's lines, so the banner is looked for in order.
  std::string log = ReadWholeFile(dir + "\\term.log");
  std::vector<std::string> texts;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "unterminated line: " << log.substr(at);
    std::string line = log.substr(at, end - at);
    ASSERT_GE(line.size(), 11u) << line;
    EXPECT_TRUE(line[2] == ':' && line[5] == ':' && line.compare(8, 3, " - ") == 0) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos);
    texts.push_back(line.substr(11));
    at = end + 1;
  }
  const std::string stars(51, '*');
  const std::string banner[] = {stars, BannerDate(), stars, kWelcome};
  size_t next = 0;
  for (const std::string& text : texts)
    if (next < 4 && text == banner[next]) ++next;
  EXPECT_EQ(next, 4u) << log;
}

}  // namespace
