// The MSI as a domain administrator deploys it: a silent install, the
// installed program started from its directory, and silent uninstalls that
// remove the program, its shortcut and its autostart entry, keeping the
// station's data unless REMOVEDATA=1 asks otherwise. The version in the
// package, in both programs' version resource and in the build agree.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <msi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

namespace {

using ui_driver::WaitForTopWindow;
using wine_test::ReadWholeFile;
using wine_test::WaitFor;
using wine_test::WriteWholeFile;

const char kInstallDir[] = "C:\\Brenko";
const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string WindowsPath(const char* unixPath) {
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs a command line to its end; its exit code, or -1.
long RunToEnd(std::string command, const char* directory = nullptr) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION p{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, directory, &si, &p))
    return -1;
  DWORD code = DWORD(-1);
  if (WaitForSingleObject(p.hProcess, 300000) == WAIT_OBJECT_0) GetExitCodeProcess(p.hProcess, &code);
  else TerminateProcess(p.hProcess, 1);
  CloseHandle(p.hProcess);
  CloseHandle(p.hThread);
  return long(code);
}

// What a console program printed on its standard output, to its end.
std::string OutputOf(std::string command) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return "<no pipe>";
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION p{};
  bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &p);
  CloseHandle(writeEnd);
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (started && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) output.append(buffer, got);
  CloseHandle(readEnd);
  if (!started) return "<not started>";
  WaitForSingleObject(p.hProcess, 60000);
  CloseHandle(p.hProcess);
  CloseHandle(p.hThread);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// msiexec /i or /x on the package, silently, with any PROPERTY=VALUE.
long Msiexec(const char* action, const std::string& properties = "") {
  return RunToEnd(std::string("msiexec.exe ") + action + " \"" + WindowsPath(BRENKO_MSI_PATH) + "\" " +
                  properties + " /qn");
}

bool AutostartEntryPresent() {
  HKEY run;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_READ | KEY_WOW64_64KEY, &run) != ERROR_SUCCESS)
    return false;
  bool present = RegQueryValueExA(run, "Terminal", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(run);
  return present;
}

bool KeyStorePresent() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// The shortcut in the Start menu: all users' (as Windows places a
// per-machine package's) or the user's own (as Wine does).
bool StartMenuShortcutPresent() {
  for (int folder : {CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
    char programs[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, folder, nullptr, 0, programs);
    if (Exists(std::string(programs) + "\\Brenko terminal\\Brenko terminal.lnk")) return true;
  }
  return false;
}

std::string VersionString(const std::string& file, const char* name) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  if (size == 0) return "<no version resource>";
  std::vector<char> info(size);
  if (!GetFileVersionInfoA(file.c_str(), 0, size, info.data())) return "<unreadable>";
  char* value = nullptr;
  UINT length = 0;
  std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueA(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !length)
    return "<no " + std::string(name) + ">";
  return value;
}

std::string InstalledProductVersion() {
  char product[39] = {};
  if (MsiEnumRelatedProductsA(BRENKO_MSI_UPGRADE_CODE, 0, 0, product) != ERROR_SUCCESS) return "<none>";
  char version[64] = {};
  DWORD size = sizeof version;
  if (MsiGetProductInfoA(product, INSTALLPROPERTY_VERSIONSTRING, version, &size) != ERROR_SUCCESS)
    return "<unknown>";
  return version;
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal");
  }

  void InstallAndCheck() {
    ASSERT_EQ(Msiexec("/i"), 0);
    for (const char* file : {"terminal.exe", "brenko-config.exe", "face.bmp", "README.txt", "LICENSE.txt"})
      EXPECT_TRUE(Exists(std::string(kInstallDir) + "\\" + file)) << file;
    EXPECT_TRUE(StartMenuShortcutPresent());
  }

  // terminal.exe from the Start menu's working directory: its first run in
  // the installed directory writes config.bin there.
  void StartProgramAndClose() {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION p{};
    std::string exe = std::string(kInstallDir) + "\\terminal.exe";
    std::string command = "\"" + exe + "\"";
    ASSERT_TRUE(CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, kInstallDir,
                               &si, &p));
    // A fresh configuration names a port this prefix lacks: the program
    // says so before it shows its window.
    HWND box = WaitForTopWindow(p.dwProcessId, "#32770", "error");
    if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
    HWND window = WaitForTopWindow(p.dwProcessId, "Brenko terminal Class", "Brenko terminal");
    EXPECT_NE(box, nullptr);
    EXPECT_NE(window, nullptr);
    if (window) EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
    EXPECT_TRUE(Exists(std::string(kInstallDir) + "\\config.bin"));
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(p.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(p.hProcess, 1);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
  }

  void ExpectProgramGone() {
    for (const char* file : {"terminal.exe", "brenko-config.exe", "face.bmp", "README.txt", "LICENSE.txt"})
      EXPECT_FALSE(Exists(std::string(kInstallDir) + "\\" + file)) << file;
    EXPECT_FALSE(StartMenuShortcutPresent());
    EXPECT_FALSE(AutostartEntryPresent());
    EXPECT_EQ(InstalledProductVersion(), "<none>");
  }
};

TEST_F(Installer, InstallsRunsAndUninstallsKeepingTheStationsData) {
  InstallAndCheck();
  EXPECT_EQ(InstalledProductVersion(), BRENKO_VERSION);
  for (const char* exe : {"terminal.exe", "brenko-config.exe"}) {
    std::string file = std::string(kInstallDir) + "\\" + exe;
    EXPECT_EQ(VersionString(file, "FileVersion"), BRENKO_VERSION) << exe;
    EXPECT_EQ(VersionString(file, "ProductVersion"), BRENKO_VERSION) << exe;
    EXPECT_EQ(VersionString(file, "CompanyName"), "Brenko terminal developers") << exe;
    EXPECT_NE(VersionString(file, "FileDescription").find("Brenko terminal"), std::string::npos) << exe;
  }

  EXPECT_EQ(OutputOf("\"C:\\Brenko\\brenko-config.exe\" --version"),
            std::string("brenko-config ") + BRENKO_VERSION);

  StartProgramAndClose();
  ASSERT_TRUE(KeyStorePresent());
  // What an administrator's set-up leaves: autostart on, a station's
  // inbox with a file nobody fetched yet, a file waiting in an outbox.
  EXPECT_EQ(RunToEnd("\"C:\\Brenko\\brenko-config.exe\" set autoStart 1", kInstallDir), 0);
  ASSERT_TRUE(AutostartEntryPresent());
  CreateDirectoryA("C:\\Brenko\\in", nullptr);
  CreateDirectoryA("C:\\Brenko\\out", nullptr);
  ASSERT_TRUE(WriteWholeFile("C:\\Brenko\\in\\received.txt", "received"));
  ASSERT_TRUE(WriteWholeFile("C:\\Brenko\\out\\waiting.txt", "waiting"));
  std::string config = ReadWholeFile("C:\\Brenko\\config.bin");

  ASSERT_EQ(Msiexec("/x"), 0);
  ExpectProgramGone();
  EXPECT_EQ(ReadWholeFile("C:\\Brenko\\config.bin"), config);
  EXPECT_EQ(ReadWholeFile("C:\\Brenko\\in\\received.txt"), "received");
  EXPECT_EQ(ReadWholeFile("C:\\Brenko\\out\\waiting.txt"), "waiting");
  EXPECT_TRUE(KeyStorePresent());

  // Installed again over the kept data, and removed with it.
  InstallAndCheck();
  EXPECT_EQ(ReadWholeFile("C:\\Brenko\\config.bin"), config);
  ASSERT_EQ(Msiexec("/x", "REMOVEDATA=1"), 0);
  ExpectProgramGone();
  EXPECT_FALSE(Exists(kInstallDir));
  EXPECT_FALSE(KeyStorePresent());
}

}  // namespace
