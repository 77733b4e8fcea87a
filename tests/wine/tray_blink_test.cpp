// The tray icon in process: its record, the menu as the alert stands, the
// blinking through the ten frames on timer 2 (continuing across alerts)
// and the icon at rest afterwards, and the icon's removal with the window.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "app/win32/win32_front_end.h"
#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the thread's messages until `done` or the limit.
template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = 60000) {
  return wine_test::WaitFor(
      [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        return done();
      },
      limitMs);
}

// Icons loaded twice are different handles; their pictures tell them apart.
std::string PictureOf(HICON icon) {
  std::string picture;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return picture;
  HDC dc = GetDC(nullptr);
  for (HBITMAP part : {info.hbmColor, info.hbmMask}) {
    if (!part) continue;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    GetDIBits(dc, part, 0, 0, nullptr, &bi, DIB_RGB_COLORS);
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::string bits(size_t(bi.bmiHeader.biWidth) * std::abs(bi.bmiHeader.biHeight) * 4, '\0');
    GetDIBits(dc, part, 0, UINT(std::abs(bi.bmiHeader.biHeight)), bits.data(), &bi, DIB_RGB_COLORS);
    picture += bits;
    DeleteObject(part);
  }
  ReleaseDC(nullptr, dc);
  return picture;
}

class Tray : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterMainClass(GetModuleHandleA(nullptr));
    // The icons live in terminal.exe.
    icons = LoadLibraryExA(ui_driver::WindowsPath(TERMINAL_EXE_PATH).c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE);
  }
  void SetUp() override {
    ASSERT_NE(icons, nullptr);
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleA(nullptr), false));
    ui.instance = icons;
    for (int id : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 104})
      frameOf[PictureOf(LoadIconA(icons, MAKEINTRESOURCEA(id)))] = id;
    ASSERT_EQ(frameOf.size(), 11u) << "every frame a picture of its own";
  }
  void TearDown() override {
    if (IsWindow(ui.mainWindow)) DestroyWindow(ui.mainWindow);
    ui = UiState{};
  }

  // The frames the tray is given from now on, until `count` changes.
  std::vector<int> WatchFrames(size_t count, Clock::duration* took) {
    std::vector<int> seen;
    HICON last = ui.trayIcon.hIcon;
    auto start = Clock::now();
    PumpUntil([&] {
      if (ui.trayIcon.hIcon != last) {
        last = ui.trayIcon.hIcon;
        seen.push_back(FrameOf(last));
        EXPECT_EQ(ui.trayIcon.uFlags, UINT(NIF_ICON));
      }
      return seen.size() >= count;
    });
    *took = Clock::now() - start;
    return seen;
  }

  int FrameOf(HICON icon) {
    auto found = frameOf.find(PictureOf(icon));
    return found == frameOf.end() ? -1 : found->second;
  }

  static HMODULE icons;
  Win32FrontEnd frontEnd;
  std::map<std::string, int> frameOf;
};
HMODULE Tray::icons = nullptr;

TEST_F(Tray, IconRecordIsTheFirstVersionWithTipAndCallback) {
  const NOTIFYICONDATAW& icon = ui.trayIcon;
  EXPECT_EQ(icon.cbSize, DWORD(NOTIFYICONDATAW_V1_SIZE));
  EXPECT_EQ(icon.hWnd, ui.mainWindow);
  EXPECT_EQ(icon.uID, 1u);
  EXPECT_EQ(icon.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(icon.uCallbackMessage, 1124u);
  EXPECT_STREQ(icon.szTip, L"Brenko Terminal");
}

struct Item {
  UINT id;  // 0 for a separator
  const char* text;
  bool checked;
};

std::vector<Item> ItemsOf(HMENU menu) {
  std::vector<Item> items;
  static char texts[16][64];
  for (int i = 0; i < GetMenuItemCount(menu) && i < 16; ++i) {
    UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
    texts[i][0] = 0;
    GetMenuStringA(menu, UINT(i), texts[i], sizeof texts[i], MF_BYPOSITION);
    items.push_back({(state & MF_SEPARATOR) ? 0 : GetMenuItemID(menu, i), texts[i],
                     (state & MF_CHECKED) != 0});
  }
  return items;
}

TEST_F(Tray, MenuOffersTheInboxOnlyWhileTheAlertIsOn) {
  const std::vector<Item> quiet = {{8, "Отправить файл...", false}, {0, "", false},
                                   {1, "Brenko Terminal", false},   {5, "О программе", false},
                                   {6, "Настройки...", false},      {0, "", false},
                                   {4, "Выход", false}};
  std::vector<Item> alert = quiet;
  alert.insert(alert.begin(), {{7, "Полученные файлы...", true}, {0, "", false}});
  for (bool on : {false, true}) {
    HMENU menu = BuildTrayMenu(on);
    std::vector<Item> got = ItemsOf(menu);
    const std::vector<Item>& want = on ? alert : quiet;
    ASSERT_EQ(got.size(), want.size()) << "alert " << on;
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE("alert " + std::to_string(on) + ", item " + std::to_string(i));
      EXPECT_EQ(got[i].id, want[i].id);
      EXPECT_STREQ(got[i].text, want[i].text);
      EXPECT_EQ(got[i].checked, want[i].checked);
    }
    DestroyMenu(menu);
  }
}

TEST_F(Tray, BlinksThroughTheTenFramesAndRestsWhenTheAlertEnds) {
  ui.trayFrame = 2;
  frontEnd.InboxAlertChanged(true, 0);
  Clock::duration took;
  std::vector<int> frames = WatchFrames(12, &took);
  EXPECT_EQ(frames, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 4}));
  // Twelve ticks of 170 ms; a timer never comes early, a loaded machine
  // may make it late.
  EXPECT_GE(took, std::chrono::milliseconds(11 * 170 - 50));
  EXPECT_LT(took, std::chrono::seconds(30));

  frontEnd.InboxAlertChanged(false, 0);
  EXPECT_EQ(FrameOf(ui.trayIcon.hIcon), 104);
  // Timer 2 is gone: nothing changes over several of its periods.
  HICON rest = ui.trayIcon.hIcon;
  PumpUntil([] { return false; }, 1000);
  EXPECT_EQ(ui.trayIcon.hIcon, rest);

  // The next alert goes on from the frame the last one reached.
  frontEnd.InboxAlertChanged(true, 0);
  EXPECT_EQ(WatchFrames(2, &took), (std::vector<int>{5, 6}));
}

TEST_F(Tray, DestroyingTheWindowRemovesTheIcon) {
  NOTIFYICONDATAW icon = ui.trayIcon;
  icon.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &icon));
  DestroyWindow(ui.mainWindow);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &icon));
}

}  // namespace
