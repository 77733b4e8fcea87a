// Wine locale: en_US.UTF-8 (see cmake/tests.cmake)
// The program's own texts on a Windows whose ANSI code page is 1252, not
// 1251: read back in Unicode, the tray menu, the buttons, the status panel,
// the tray tip, message boxes and the dialogs are Russian, not mojibake.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/win32/about.h"
#include "app/win32/dialogs.h"
#include "app/win32/main_window.h"
#include "app/win32/paint.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "app/win32/win32_front_end.h"
#include "tests/support/win32/dialog_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

std::wstring WideTextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// Runs this thread's messages until `done` or the limit.
template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = 60000) {
  return wine_test::WaitFor([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return done();
  }, limitMs);
}

class LegibleTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterMainClass(GetModuleHandleA(nullptr)); }

  void SetUp() override {
    ASSERT_EQ(GetACP(), 1252u) << "run under LC_ALL=en_US.UTF-8";
    HINSTANCE resources = dialog_driver::TerminalResources(TERMINAL_EXE_PATH);
    ASSERT_NE(resources, nullptr);
    ui.program = &program;
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleA(nullptr), false));
    ui.instance = resources;
  }
  void TearDown() override {
    if (ui.mainWindow) DestroyWindow(ui.mainWindow);
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ui = UiState{};
  }

  Win32FrontEnd frontEnd;
  ModemLink link;  // never opened
  Program program{link, frontEnd};
};

TEST_F(LegibleTexts, TrayMenuButtonsPanelAndTip) {
  HMENU menu = BuildTrayMenu(true);
  std::vector<std::wstring> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    if (GetMenuStringW(menu, UINT(i), text, 64, MF_BYPOSITION) > 0) items.push_back(text);
  }
  DestroyMenu(menu);
  EXPECT_EQ(items, (std::vector<std::wstring>{L"Полученные файлы...", L"Отправить файл...",
                                               L"Brenko Terminal", L"О программе",
                                               L"Настройки...", L"Выход"}));

  EXPECT_EQ(WideTextOf(ui.aboutButton), L"О программе");
  EXPECT_EQ(WideTextOf(ui.hideButton), L"Спрятать");
  EXPECT_EQ(WideTextOf(ui.settingsButton), L"Настройки");

  // The contact line is painted in Unicode too: its place is that of the
  // Russian text, not of its bytes read in code page 1252.
  HDC dc = GetDC(ui.mainWindow);
  const wchar_t contact[] = L"Поддержка: +7 (495) 555-01-26, brenko.ru";
  SIZE russian{};
  GetTextExtentPoint32W(dc, contact, int(wcslen(contact)), &russian);
  RECT line = ContactLineRect(dc);
  ReleaseDC(ui.mainWindow, dc);
  EXPECT_EQ(line.right - line.left, russian.cx);

  program.scheduler.ShowStatus("Ждущий режим...");
  EXPECT_EQ(WideTextOf(ui.statusPanel), L"Ждущий режим... \n ");

  TransferProgress p;
  p.name = "отчет.zip";
  p.size = 1000;
  p.done = 450;
  frontEnd.TransferProgressed(p);
  EXPECT_TRUE(PumpUntil([] { return std::wstring(ui.trayIcon.szTip) == L"Brenko Terminal - отчет.zip 45%"; }))
      << "tip: " << testing::PrintToString(std::wstring(ui.trayIcon.szTip));
  EXPECT_TRUE(PumpUntil([] { return WideTextOf(ui.statusPanel) == L"Ждущий режим... \n отчет.zip 45% \n "; }));
  frontEnd.CallEnded();
  EXPECT_TRUE(PumpUntil([] { return std::wstring(ui.trayIcon.szTip) == L"Brenko Terminal"; }));
}

// A box shown by a worker, owned by the main window, while this thread runs
// the window's messages.
TEST_F(LegibleTexts, MessageBoxes) {
  std::thread shower([&] { frontEnd.ErrorBox("Ошибка работы с файлом настроек", "Ошибка", true); });
  HWND box = nullptr;
  PumpUntil([&] { return (box = FindWindowW(L"#32770", L"Ошибка")) != nullptr; });
  ASSERT_NE(box, nullptr) << "no box with a Russian caption";
  wchar_t text[128] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 128);
  EXPECT_STREQ(text, L"Ошибка работы с файлом настроек");
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  PumpUntil([&] { return !IsWindow(box); });
  shower.join();
}

// Texts of the dialogs' resources, which are Unicode: the dialogs keep them
// whatever the code page.
TEST_F(LegibleTexts, DialogsFromTheirResources) {
  struct Shown {
    const wchar_t* caption;
    const wchar_t* childClass;
    const wchar_t* childText;
  };
  auto check = [](const Shown& expected) {
    HWND dialog = dialog_driver::WaitForDialog(nullptr, ui.mainWindow);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WideTextOf(dialog), expected.caption);
    EXPECT_NE(FindWindowExW(dialog, nullptr, expected.childClass, expected.childText), nullptr)
        << testing::PrintToString(std::wstring(expected.childText));
    dialog_driver::Answer(dialog, IDCANCEL);
  };
  dialog_driver::Drive([] { ShowAbout(); },
                       [&] { check({L"О программе", L"Static", L"© 2026 Все права защищены"}); });
  ConfigErrorSink errors = [](const char*) {};
  dialog_driver::Drive([&] { ShowSettingsDialog(program.config, errors); },
                       [&] { check({L"Настройки", L"Button", L"Прятать в трей"}); });
}

}  // namespace
