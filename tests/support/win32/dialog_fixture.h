// The setting for the dialog tests under Wine: a hidden main window as the
// dialogs' owner, terminal.exe's resources, config.bin in a scratch
// directory, an empty registry, and the expected stored forms.
// Header only: it needs the test program's TERMINAL_EXE_PATH.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "app/program.h"
#include "app/win32/main_window.h"
#include "app/win32/ui_state.h"
#include "app/win32/win32_front_end.h"
#include "config/scramble.h"
#include "tests/support/win32/dialog_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

class DialogTest : public ::testing::Test {
 protected:
  static constexpr char kProgramKey[] = "Software\\BrenkoTerminal";
  static constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

  void SetUp() override {
    static const bool registered = RegisterMainClass(GetModuleHandleA(nullptr));
    ASSERT_TRUE(registered);
    HINSTANCE resources = dialog_driver::TerminalResources(TERMINAL_EXE_PATH);
    ASSERT_NE(resources, nullptr) << "cannot load " << TERMINAL_EXE_PATH;
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleA(nullptr), false));
    ui.instance = resources;
    dir = wine_test::NewScratchDir("dialogs");
    ASSERT_FALSE(dir.empty());
    std::strcpy(config.programDir, dir.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, kProgramKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kProgramKey);
    HKEY run;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
      RegDeleteValueA(run, "Terminal");
      RegCloseKey(run);
    }
    UseStations({StationRecord{}});
  }

  void TearDown() override {
    if (ui.mainWindow) DestroyWindow(ui.mainWindow);
    // The window's end posts WM_QUIT, which would end the next test's
    // dialog at once.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ui = UiState{};
  }

  void UseStations(StationList list) { config.UseStations(std::move(list)); }

  static std::string StoredKey(const char* typed) {
    char key[256] = {};
    std::strncpy(key, typed, 254);
    return ScrambleKey(key);
  }

  static std::string Bytes(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
  }

  // config.bin as the settings and table in memory must be stored with
  // `storedKey`: two runs, each scrambled from its start.
  std::string ExpectedFile(const std::string& storedKey) const {
    SettingsBlock s = config.settings;
    StationList records = *config.stations.Snapshot();
    s.stationCount = int32_t(records.size());
    ScrambleBlock(&s, storedKey.c_str(), 100);
    ScrambleBlock(records.data(), storedKey.c_str(), int32_t(records.size() * 928));
    return Bytes(&s, 100) + Bytes(records.data(), records.size() * 928);
  }

  std::string ConfigBytes() const { return wine_test::ReadWholeFile(dir + "\\config.bin"); }

  // The raw default value of "BinValue" ("<missing>" when there is none).
  static std::string RegistryKey() {
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal\\BinValue", 0, KEY_QUERY_VALUE,
                      &k) != ERROR_SUCCESS)
      return "<missing>";
    char data[512];
    DWORD size = sizeof data, type = 0;
    LONG r = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    return std::string(data, size);
  }

  // The autostart value with its zero ("<missing>" when there is none).
  static std::string AutostartValue() {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
      return "<missing>";
    char data[512];
    DWORD size = sizeof data, type = 0;
    LONG r = RegQueryValueExA(k, "Terminal", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    return std::string(data, size);
  }

  static std::string ProgramPathWithZero() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, std::strlen(path) + 1);
  }

  static std::string ArtifactsDir() {
    std::string exe = TERMINAL_EXE_PATH;
    return exe.substr(0, exe.rfind('/')) + "/artifacts";
  }

  Win32FrontEnd frontEnd;
  ModemLink link;  // never opened: the dialogs need the program, not the modem
  Program program{link, frontEnd};
  Configuration& config = program.config;
  std::string dir;
};
