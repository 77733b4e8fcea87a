// The main window and the Windows front end, in process under Wine: class,
// style, placement, controls and fonts; status entries from any thread, the
// newest always in sight; the file on the line in the tip and the panel;
// message boxes owned by the window; the About box's texts shown whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/win32/about.h"
#include "app/win32/main_window.h"
#include "app/win32/tray.h"
#include "app/win32/ui_state.h"
#include "app/win32/win32_front_end.h"
#include "app/win32/win32_shell.h"
#include "tests/support/fake_clocks.h"
#include "tests/support/win32/dialog_driver.h"
#include "tests/support/win32/dialog_layout.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

// Runs the calling thread's messages until `done` or the limit.
template <typename Done>
bool PumpUntil(Done done, DWORD limitMs = 60000) {
  return wine_test::WaitFor([&] {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return done();
  }, limitMs);
}

std::string TextOf(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

std::wstring WideTextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

// The program's texts are CP1251.
std::wstring FromCp1251(const std::string& text) {
  wchar_t wide[1024] = {};
  MultiByteToWideChar(1251, 0, text.c_str(), -1, wide, 1024);
  return wide;
}

// Runs every message posted to this thread so far: posted messages come
// in the order they were posted, so once a marker posted now arrives, all
// before it have been handled.
bool RunPostedMessages() {
  constexpr UINT kMarker = WM_APP + 77;
  PostThreadMessageA(GetCurrentThreadId(), kMarker, 0, 0);
  bool seen = false;
  return wine_test::WaitFor([&] {
    MSG msg;
    while (!seen && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!msg.hwnd && msg.message == kMarker)
        seen = true;
      else
        DispatchMessageA(&msg);
    }
    return seen;
  });
}

RECT ClientRectOf(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

LOGFONTA FontOf(HWND control) {
  LOGFONTA font{};
  HFONT handle = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  GetObjectA(handle, sizeof font, &font);
  return font;
}

class MainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterMainClass(GetModuleHandleA(nullptr))); }

  void SetUp() override { ui.program = &program; }
  void TearDown() override {
    if (ui.mainWindow) DestroyWindow(ui.mainWindow);
    // The window's end posts WM_QUIT, which would end the next test's
    // dialog at once.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    ui = UiState{};
  }
  bool CreateWindowAsConfigured() {
    return CreateMainWindow(GetModuleHandleA(nullptr), program.config.settings.alwaysOnTop != 0);
  }

  SteppedClock clock{100000};  // the time the front end paces the transfer's display by
  Win32FrontEnd frontEnd{clock};
  ModemLink link;  // never opened
  Program program{link, frontEnd};
};

TEST_F(MainWindow, ClassAsRegistered) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "Brenko terminal Class", &wc));
  EXPECT_EQ(wc.style, UINT(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(5));
  EXPECT_STREQ(wc.lpszMenuName, "term");
  EXPECT_EQ(wc.cbClsExtra, 0);
  EXPECT_EQ(wc.cbWndExtra, 0);
  EXPECT_NE(wc.hCursor, nullptr);
  // A second registration of the same class is refused.
  EXPECT_FALSE(RegisterMainClass(GetModuleHandleA(nullptr)));
}

TEST_F(MainWindow, ClassTakesItsIconFromTheProgramsResources) {
  std::string exe = std::string("Z:") + TERMINAL_EXE_PATH;
  HMODULE terminal = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(terminal, nullptr) << exe;
  ASSERT_TRUE(RegisterMainClass(terminal));
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  ASSERT_TRUE(GetClassInfoExA(terminal, "Brenko terminal Class", &wc));
  EXPECT_NE(wc.hIcon, nullptr);
  UnregisterClassA("Brenko terminal Class", terminal);
  FreeLibrary(terminal);
}

TEST_F(MainWindow, HiddenDialogFrameWindowInTheMiddleOfTheDesktop) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  EXPECT_EQ(FindWindowA("Brenko terminal Class", "Brenko terminal"), ui.mainWindow);
  EXPECT_FALSE(IsWindowVisible(ui.mainWindow));
  EXPECT_EQ(GetMenu(ui.mainWindow), nullptr);

  LONG style = GetWindowLongA(ui.mainWindow, GWL_STYLE);
  EXPECT_TRUE(style & WS_DLGFRAME);
  EXPECT_FALSE(style & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(GetWindowLongA(ui.mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);

  RECT desktop, window;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(ui.mainWindow, &window);
  EXPECT_EQ(window.left, desktop.right / 2 - 215);
  EXPECT_EQ(window.top, desktop.bottom / 2 - 135);
  EXPECT_EQ(window.right - window.left, 430);
  EXPECT_EQ(window.bottom - window.top, 270);
}

TEST_F(MainWindow, AlwaysOnTopMakesItTopmost) {
  program.config.settings.alwaysOnTop = 1;
  ASSERT_TRUE(CreateWindowAsConfigured());
  EXPECT_TRUE(GetWindowLongA(ui.mainWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(MainWindow, ButtonsAndStatusPanelWithTheirFonts) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  struct Control {
    HWND handle;
    const char* className;
    const char* text;
    RECT place;
    LONG fontHeight;
  } controls[] = {
      {ui.aboutButton, "Button", "О программе", {220, 200, 285, 220}, 12},
      {ui.hideButton, "Button", "Спрятать", {355, 200, 400, 220}, 12},
      {ui.settingsButton, "Button", "Настройки", {290, 200, 350, 220}, 12},
      {ui.statusPanel, "Static", "", {55, 25, 290, 125}, 16},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.text);
    ASSERT_NE(c.handle, nullptr);
    char cls[32] = {};
    GetClassNameA(c.handle, cls, sizeof cls);
    EXPECT_STREQ(cls, c.className);
    EXPECT_EQ(TextOf(c.handle), c.text);
    EXPECT_EQ(GetParent(c.handle), ui.mainWindow);
    EXPECT_EQ(GetDlgCtrlID(c.handle), 0);
    EXPECT_TRUE(GetWindowLongA(c.handle, GWL_STYLE) & WS_VISIBLE);
    RECT r = ClientRectOf(c.handle);
    EXPECT_EQ(r.left, c.place.left);
    EXPECT_EQ(r.top, c.place.top);
    EXPECT_EQ(r.right, c.place.right);
    EXPECT_EQ(r.bottom, c.place.bottom);
    LOGFONTA font = FontOf(c.handle);
    EXPECT_EQ(font.lfHeight, c.fontHeight);
    EXPECT_STREQ(font.lfFaceName, "Times");
    EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
  }
  for (HWND button : {ui.aboutButton, ui.hideButton, ui.settingsButton})
    EXPECT_EQ(GetWindowLongA(button, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  // The panel leaves mouse clicks to the main window.
  EXPECT_FALSE(GetWindowLongA(ui.statusPanel, GWL_STYLE) & SS_NOTIFY);
}

TEST_F(MainWindow, StatusEntriesFromAnyThreadReachThePanel) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  program.scheduler.ShowStatus("Главный поток");
  EXPECT_NE(TextOf(ui.statusPanel).find("Главный поток \n "), std::string::npos);

  // Both threads adding entries at once: a worker must never wait for the
  // main thread while the main thread waits for the panel.
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) program.scheduler.ShowStatus("Ждущий режим...");
    program.scheduler.ShowStatus("Последняя");
    workerDone = true;
  });
  for (int i = 0; i < 200 && !workerDone; ++i) program.scheduler.ShowStatus("Главный поток");
  bool finished = PumpUntil([&] { return workerDone.load(); });
  if (!finished) worker.detach();  // hung: do not hang the test program too
  ASSERT_TRUE(finished);
  worker.join();
  ASSERT_TRUE(PumpUntil([&] {
    char model[kStatusCapacity];
    program.scheduler.CurrentStatus(model);
    return TextOf(ui.statusPanel) == model;
  }));
  EXPECT_NE(TextOf(ui.statusPanel).find("Последняя \n "), std::string::npos);
}

// The height of `text` up to the end of its newest entry (the separator
// after it only adds a blank line), drawn as the panel's static draws it.
int NewestEntryBottom(HWND panel, const std::wstring& text) {
  std::wstring upToNewest = text.substr(0, text.rfind(L" \n "));
  RECT client{};
  GetClientRect(panel, &client);
  HDC dc = GetDC(panel);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(panel, WM_GETFONT, 0, 0)));
  RECT r{0, 0, client.right, 0};
  DrawTextW(dc, upToNewest.c_str(), int(upToNewest.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_LEFT);
  SelectObject(dc, previous);
  ReleaseDC(panel, dc);
  return r.bottom;
}

TEST_F(MainWindow, TheNewestEntryStaysInSightWhenOlderOnesWrap) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  const std::string path = "C:\\Обмен\\Исходящие\\Центральный склад\\отчет за квартал.zip";
  program.scheduler.ShowStatus(
      "Файл изменен во время передачи, не удален: C:\\Обмен\\Исходящие\\накладные.dbf");
  program.scheduler.ShowStatus(
      "Файл передан, но не удален: C:\\Обмен\\Исходящие\\Склад номер два\\остатки.xls");
  program.scheduler.ShowStatus(path.c_str());
  char stored[kStatusCapacity];
  program.scheduler.CurrentStatus(stored);
  const std::wstring whole = FromCp1251(stored);
  RECT panel{};
  GetClientRect(ui.statusPanel, &panel);
  // The panel's text keeps all three; drawn whole, the path would be cut off.
  ASSERT_EQ(whole.find(FromCp1251("Файл изменен")), 0u);
  ASSERT_GT(NewestEntryBottom(ui.statusPanel, whole), panel.bottom);

  std::wstring shown = WideTextOf(ui.statusPanel);
  ASSERT_LT(shown.size(), whole.size());
  EXPECT_EQ(whole.substr(whole.size() - shown.size()), shown) << "only the oldest are left out";
  EXPECT_EQ(shown.substr(shown.size() - path.size() - 3), FromCp1251(path) + L" \n ");
  EXPECT_LE(NewestEntryBottom(ui.statusPanel, shown), panel.bottom);
  // No more of them than must go: one entry more and the path is cut off.
  const size_t cut = whole.size() - shown.size();  // just after a line feed
  size_t previous = whole.rfind(L'\n', cut - 2);
  size_t oneMore = previous == std::wstring::npos ? 0 : previous + 1;
  EXPECT_GT(NewestEntryBottom(ui.statusPanel, whole.substr(oneMore)), panel.bottom);
}

TransferProgress Received(int64_t done, uint64_t elapsedMs) {
  TransferProgress p;
  p.name = "отчет.zip";
  p.size = 100000;
  p.done = done;
  p.elapsedMs = elapsedMs;
  p.receiving = true;
  return p;
}

// Reports on a worker's thread while this thread runs no messages: the
// report must never wait for the window.
bool ReportFromWorker(FrontEnd& frontEnd, const TransferProgress& p) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    frontEnd.TransferProgressed(p);
    done = true;
  });
  bool returned = wine_test::WaitFor([&] { return done.load(); }, 20000);
  if (!returned) {
    worker.detach();  // stuck: do not hang the test program too
    return false;
  }
  worker.join();
  return true;
}

TEST_F(MainWindow, TheFileOnTheLineShowsInTheTipAndTheNewestEntryAtMostOnceASecond) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  program.scheduler.ShowStatus("Прием файлов...");
  char stored[kStatusCapacity];
  program.scheduler.CurrentStatus(stored);
  const std::wstring plain = FromCp1251(stored);
  auto expectShown = [&](const char* entry) {
    SCOPED_TRACE(entry);
    ASSERT_TRUE(RunPostedMessages());
    EXPECT_EQ(std::wstring(ui.trayIcon.szTip), L"Brenko Terminal - " + FromCp1251(entry));
    EXPECT_EQ(WideTextOf(ui.statusPanel), plain + FromCp1251(entry) + L" \n ");
  };

  // The first report of a call shows at once.
  ASSERT_TRUE(ReportFromWorker(frontEnd, Received(0, 0)));
  expectShown("отчет.zip 0%");
  // Within the second: not shown.
  clock.Advance(999);
  ASSERT_TRUE(ReportFromWorker(frontEnd, Received(20000, 999)));
  expectShown("отчет.zip 0%");
  // A second on: shown, with no estimate yet so early in the file.
  clock.Advance(1);
  ASSERT_TRUE(ReportFromWorker(frontEnd, Received(30000, 1000)));
  expectShown("отчет.zip 30%");
  // Minutes into the file the time left comes with it.
  clock.Advance(269000);
  ASSERT_TRUE(ReportFromWorker(frontEnd, Received(45000, 270000)));
  expectShown("отчет.zip 45% (6 мин)");

  // The panel's own text and the log never get a transfer line; an entry
  // added now goes before it.
  program.scheduler.CurrentStatus(stored);
  EXPECT_EQ(FromCp1251(stored), plain);
  program.scheduler.ShowStatus("Файл успешно принят");
  ASSERT_TRUE(RunPostedMessages());
  EXPECT_EQ(WideTextOf(ui.statusPanel),
            plain + FromCp1251("Файл успешно принят \n отчет.zip 45% (6 мин) \n "));

  // The call is over: the plain tip and panel are back, and the next call's
  // first report shows at once again.
  std::thread ender([&] { frontEnd.CallEnded(); });
  ender.join();
  ASSERT_TRUE(RunPostedMessages());
  EXPECT_EQ(std::wstring(ui.trayIcon.szTip), L"Brenko Terminal");
  program.scheduler.CurrentStatus(stored);
  EXPECT_EQ(WideTextOf(ui.statusPanel), FromCp1251(stored));
  clock.Advance(10);
  ASSERT_TRUE(ReportFromWorker(frontEnd, Received(50000, 10)));
  ASSERT_TRUE(RunPostedMessages());
  EXPECT_EQ(std::wstring(ui.trayIcon.szTip), L"Brenko Terminal - отчет.zip 50%");
  frontEnd.CallEnded();
  ASSERT_TRUE(RunPostedMessages());
}

TEST_F(MainWindow, CallerConnectedReturnsOnceTheWindowHasIt) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  std::atomic<bool> returned{false};
  std::thread answer([&] {
    frontEnd.CallerConnected();
    returned = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
  answer.join();
}

// The box's thread disables the owner through the owner's thread, so the
// main thread keeps running its messages meanwhile, as the program's does.
// Takes the next check-timer tick off the queue, without running it.
bool TickWithin(DWORD ms) {
  return wine_test::WaitFor([] {
    MSG msg;
    return PeekMessageA(&msg, ui.mainWindow, WM_TIMER, WM_TIMER, PM_REMOVE) &&
           msg.wParam == kCheckTimer;
  }, ms);
}

TEST_F(MainWindow, CheckTimerPeriodIsTheStoredSecondsNeverAWrappedProduct) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  Win32Shell shell(GetModuleHandleA(nullptr), SW_SHOWNORMAL, program);
  shell.StartCheckTimer(0);  // as often as the system allows
  EXPECT_TRUE(TickWithin(30000));
  // 4294968 s times 1000 is 704 ms in 32 bits.
  shell.StartCheckTimer(4294968);
  MSG msg;
  while (PeekMessageA(&msg, ui.mainWindow, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
  EXPECT_FALSE(TickWithin(2000));
}

HWND FindBox(const char* caption) {
  HWND box = nullptr;
  PumpUntil([&] { return (box = FindWindowA("#32770", caption)) != nullptr; });
  return box;
}

// The icon of a message box is a static with SS_ICON that holds an icon.
bool ShowsIcon(HWND box) {
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(c) &&
        SendMessageA(c, STM_GETICON, 0, 0))
      return true;
  }
  return false;
}

// The port's boxes are owned by the main window; the configuration file's
// box has no owner, also once the window exists.
TEST_F(MainWindow, ErrorBoxesAndTheirOwners) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  struct Box {
    const char* text;
    const char* caption;
    bool icon, owned;
  } boxes[] = {
      {"Error open port", "error", true, true},
      {"Ошибка работы с файлом настроек", "Error", false, false},
  };
  for (const Box& b : boxes) {
    SCOPED_TRACE(b.text);
    std::thread shower([&] {
      if (b.owned)
        frontEnd.ErrorBox(b.text, b.caption, b.icon);
      else
        frontEnd.UnownedErrorBox(b.text, b.caption);
    });
    HWND box = FindBox(b.caption);
    ASSERT_NE(box, nullptr);
    char text[128] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_STREQ(text, b.text);
    EXPECT_EQ(GetWindow(box, GW_OWNER), b.owned ? ui.mainWindow : nullptr);
    EXPECT_EQ(ShowsIcon(box), b.icon);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    PumpUntil([&] { return !IsWindow(box); });
    shower.join();
  }
}

// Each of the three texts, measured in the dialog's font, fits its
// control: none is cut short at the right ("защищень").
TEST_F(MainWindow, AboutShowsEachTextWhole) {
  ASSERT_TRUE(CreateWindowAsConfigured());
  ui.instance = dialog_driver::TerminalResources(TERMINAL_EXE_PATH);
  ASSERT_NE(ui.instance, nullptr);
  std::vector<std::string> clipped;
  int labels = 0;
  dialog_driver::Drive([] { ShowAbout(); }, [&] {
    HWND about = dialog_driver::WaitForDialog("О программе");
    ASSERT_NE(about, nullptr);
    clipped = dialog_layout::ClippedTexts(about, &labels);
    dialog_driver::Answer(about, IDOK);
    EXPECT_TRUE(dialog_driver::WaitUntilClosed(about));
  });
  EXPECT_EQ(labels, 3);
  for (const std::string& text : clipped) ADD_FAILURE() << text;
}

TEST(BannerDate, DayMonthInTheGenitiveYearAndTheLetter) {
  static const char* const months[] = {"января", "февраля", "марта",    "апреля",
                                       "мая",    "июня",    "июля",     "августа",
                                       "сентября", "октября", "ноября", "декабря"};
  ASSERT_EQ(GetACP(), 1251u) << "run under LC_ALL=ru_RU.UTF-8";
  SYSTEMTIME today;
  GetLocalTime(&today);
  char expected[100];
  std::snprintf(expected, sizeof expected, "%02d %s %04dг", today.wDay, months[today.wMonth - 1],
                today.wYear);
  Win32FrontEnd frontEnd;
  ModemLink link;
  Program program(link, frontEnd);
  Win32Shell shell(GetModuleHandleA(nullptr), SW_SHOWNORMAL, program);
  char date[100] = {};
  shell.FormatBannerDate(date, sizeof date);
  EXPECT_STREQ(date, expected);
}

}  // namespace
