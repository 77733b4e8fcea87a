// terminal.exe worked by the UI driver inside a virtual desktop with a
// taskbar and a tray: the window's place, buttons and cut shape, the tray
// menu, hiding and showing, the move mode, About, and "Выход".
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using namespace ui_driver;
using wine_test::WaitFor;

// Items of the tray menu while no inbox holds files, separators not counted.
enum QuietMenu { kSendFile, kShowWindow, kAbout, kSettings, kExit };

class TerminalWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
    ASSERT_TRUE(EnterDesktop("brenko-window", 800, 600));
  }

  // Starts a terminal with one station and no port: start-up reports the
  // port and goes on.
  HWND StartTerminal(Terminal& t) {
    SettingsBlock settings{};
    settings.checkInterval = 1;
    EXPECT_TRUE(WriteConfig(t.dir(), settings, {Station("Центр", "", "")}));
    EXPECT_TRUE(t.Start());
    HWND window = t.WaitUntilStarted();
    EXPECT_NE(window, nullptr);
    if (window) {
      EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
    }
    return window;
  }

  // Moves the pointer and presses the left button in one event, so that
  // no other program of the display moves it in between.
  static UINT PressLeftButtonAt(int x, int y) {
    RECT desktop;
    GetWindowRect(GetDesktopWindow(), &desktop);
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dx = LONG(x * 65535 / (desktop.right - 1));
    press.mi.dy = LONG(y * 65535 / (desktop.bottom - 1));
    press.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
    return SendInput(1, &press, sizeof press);
  }

  static bool InMoveMode(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
           (info.flags & GUI_INMOVESIZE) != 0;
  }
};

// The skin's pixels that are not of its top-left colour, as a region in
// the window's coordinates.
bool InSkin(HDC skin, int x, int y) { return GetPixel(skin, x, y) != GetPixel(skin, 0, 0); }

TEST_F(TerminalWindow, SitsInTheMiddleWithItsButtonsAndTheShapeOfItsSkin) {
  Terminal t("window");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);

  RECT desktop, r;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, desktop.right / 2 - 215);
  EXPECT_EQ(r.top, desktop.bottom / 2 - 135);
  EXPECT_EQ(r.right - r.left, 430);
  EXPECT_EQ(r.bottom - r.top, 270);
  for (const char* text : {"О программе", "Спрятать", "Настройки"}) {
    HWND button = FindChild(window, "Button", text);
    EXPECT_NE(button, nullptr) << text;
    EXPECT_TRUE(IsWindowVisible(button)) << text;
  }

  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(window, shape), COMPLEXREGION);
  auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, (t.dir() + "\\face.bmp").c_str(),
                                                IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  HDC skin = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(skin, bitmap);
  int wrong = 0;
  for (int y = 0; y < 270; ++y)
    for (int x = 0; x < 430; ++x)
      if ((PtInRegion(shape, x, y) != FALSE) != InSkin(skin, x, y)) ++wrong;
  EXPECT_EQ(wrong, 0);
  // The background really is cut away: the corners are outside.
  EXPECT_FALSE(PtInRegion(shape, 0, 0));
  EXPECT_FALSE(PtInRegion(shape, 429, 269));
  SelectObject(skin, old);
  DeleteDC(skin);
  DeleteObject(bitmap);
  DeleteObject(shape);

  EXPECT_TRUE(Screenshot("main-window", {window}));
}

TEST_F(TerminalWindow, FirstRunShowsTheWindowWithTheBanner) {
  // No settings anywhere: no config.bin beside the program, no stored key.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal");
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal");
  Terminal t("first-run");
  ASSERT_TRUE(t.Start());
  HWND window = t.WaitUntilStarted();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_EQ(wine_test::ReadWholeFile(t.dir() + "\\config.bin"), "");
  EXPECT_TRUE(Screenshot("main-window-first-run", {window}));
}

TEST_F(TerminalWindow, RightClickOpensTheTrayMenuAtTheCursorAndLeftClicksDoNot) {
  Terminal t("menu");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);

  // Left clicks on the tray icon do nothing: the handler returns at once
  // (a menu would keep it tracking) and no menu opens.
  for (LPARAM event : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_MOUSEMOVE}) {
    DWORD_PTR result = 1;
    EXPECT_NE(SendMessageTimeoutA(window, kTrayCallback, 1, event, SMTO_NORMAL, 10000, &result), 0)
        << event;
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(TopWindows(t.pid(), "#32768", nullptr).empty() ||
                !IsWindowVisible(TopWindows(t.pid(), "#32768", nullptr).front()));
  }

  // The display's pointer is shared with the other Wine tests of the run,
  // which may move it; an attempt that finds the menu elsewhere is repeated.
  const POINT at{300, 250};
  HWND menu = nullptr;
  RECT r{};
  for (int attempt = 0; attempt < 10 && !(r.left == at.x && r.top == at.y); ++attempt) {
    if (menu) DismissMenu(menu);
    menu = nullptr;
    ASSERT_TRUE(SetCursorPos(at.x, at.y));
    PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(30, 150));
    ASSERT_TRUE(WaitFor([&] {
      for (HWND w : TopWindows(t.pid(), "#32768", nullptr))
        if (IsWindowVisible(w)) menu = w;
      return menu != nullptr;
    }));
    GetWindowRect(menu, &r);
  }
  EXPECT_EQ(r.left, at.x);
  EXPECT_EQ(r.top, at.y);
  EXPECT_TRUE(Screenshot("tray-menu", {window, menu}));
  DismissMenu(menu);
}

TEST_F(TerminalWindow, HideLeavesTheTrayIconAndTheMenuShowsTheWindowAgain) {
  Terminal t("hide");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);

  Click(FindChild(window, "Button", "Спрятать"));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(window); }));
  EXPECT_TRUE(IsWindowVisible(TrayWindow()));

  HWND menu = OpenTrayMenu(window);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(PickMenuItem(menu, kShowWindow));
  EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }));
}

TEST_F(TerminalWindow, LeftButtonOnTheSkinOrThePanelStartsTheMoveMode) {
  Terminal t("move");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);

  // A press on the skin, the way the system delivers it to the window.
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 150));
  ASSERT_TRUE(WaitFor([&] { return InMoveMode(window); }));
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_TRUE(WaitFor([&] { return !InMoveMode(window); }));

  // A real press over the status panel: the panel lets the click through
  // to the window.
  HWND panel = FindWindowExA(window, nullptr, "Static", nullptr);
  RECT p;
  GetWindowRect(panel, &p);
  ASSERT_EQ(PressLeftButtonAt((p.left + p.right) / 2, (p.top + p.bottom) / 2), 1u);
  EXPECT_TRUE(WaitFor([&] { return InMoveMode(window); }));
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 1);
  INPUT release{};
  release.type = INPUT_MOUSE;
  release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &release, sizeof release);
  EXPECT_TRUE(WaitFor([&] { return !InMoveMode(window); }));
}

TEST_F(TerminalWindow, AboutOpensFromTheButtonAndTheMenu) {
  Terminal t("about");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);

  Click(FindChild(window, "Button", "О программе"));
  // Shown only once its controls are made.
  HWND about = WaitForVisibleDialog(t.pid(), "О программе");
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(GetWindow(about, GW_OWNER), window);
  EXPECT_NE(FindChild(about, "Static", "Brenko terminal 1.0"), nullptr);
  EXPECT_TRUE(Screenshot("about", {window, about}));
  CloseDialog(about, IDOK);
  ASSERT_TRUE(WaitUntilGone(about));

  HWND menu = OpenTrayMenu(window);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(PickMenuItem(menu, kAbout));
  about = t.WaitForWindow("#32770", "О программе");
  ASSERT_NE(about, nullptr);
  CloseDialog(about, IDCANCEL);  // Escape and the close box
  EXPECT_TRUE(WaitUntilGone(about));
}

TEST_F(TerminalWindow, SettingsOpenFromTheButtonAndTheMenu) {
  Terminal t("settings");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);

  Click(FindChild(window, "Button", "Настройки"));
  HWND settings = WaitForVisibleDialog(t.pid(), "Настройки");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(GetWindow(settings, GW_OWNER), window);
  CloseDialog(settings, IDCANCEL);
  ASSERT_TRUE(WaitUntilGone(settings));

  HWND menu = OpenTrayMenu(window);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(PickMenuItem(menu, kSettings));
  settings = WaitForVisibleDialog(t.pid(), "Настройки");
  ASSERT_NE(settings, nullptr);
  CloseDialog(settings, IDCANCEL);
  EXPECT_TRUE(WaitUntilGone(settings));
}

TEST_F(TerminalWindow, ExitRemovesTheTrayIconAndEndsTheProgram) {
  Terminal t("exit");
  HWND window = StartTerminal(t);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(IsWindowVisible(TrayWindow()));

  HWND menu = OpenTrayMenu(window);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(PickMenuItem(menu, kExit));
  EXPECT_EQ(t.WaitForExit(), 0u);
  // The tray shows while it holds an icon; ours was the only one.
  EXPECT_TRUE(WaitFor([] { return !IsWindowVisible(TrayWindow()); }));
}

// A 24-bit bitmap file of one colour.
std::string OneColourBitmap(int width, int height) {
  int row = (width * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + row * height;
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string bytes(reinterpret_cast<char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<char*>(&info), sizeof info);
  std::string line(row, '\0');
  for (int x = 0; x < width; ++x) line.replace(x * 3, 3, "\x40\x80\xC0", 3);
  for (int y = 0; y < height; ++y) bytes += line;
  return bytes;
}

TEST_F(TerminalWindow, OneColourSkinCutsTheWholeWindowAwayAndNoSkinKeepsTheRectangle) {
  {
    Terminal t("flat");
    ASSERT_TRUE(wine_test::WriteWholeFile(t.dir() + "\\face.bmp", OneColourBitmap(430, 270)));
    HWND window = StartTerminal(t);
    ASSERT_NE(window, nullptr);
    HRGN shape = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetWindowRgn(window, shape), NULLREGION);
    DeleteObject(shape);
    EXPECT_TRUE(IsWindowVisible(TrayWindow()));
  }
  {
    Terminal t("bare");
    ASSERT_TRUE(DeleteFileA((t.dir() + "\\face.bmp").c_str()));
    HWND window = StartTerminal(t);
    ASSERT_NE(window, nullptr);
    HRGN shape = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetWindowRgn(window, shape), ERROR);  // no shape: the plain rectangle
    DeleteObject(shape);
    Click(FindChild(window, "Button", "О программе"));
    HWND about = t.WaitForWindow("#32770", "О программе");
    ASSERT_NE(about, nullptr);
    CloseDialog(about, IDOK);
  }
}

}  // namespace
