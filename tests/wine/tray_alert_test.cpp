// The inbox alert of a running terminal.exe, seen as a user sees it: files
// in an inbox make the tray icon blink every 170 ms through ten pictures
// and put the checked "Полученные файлы..." first in the menu, which opens
// the first such station's inbox; emptying the inboxes brings the icon at
// rest back. When Explorer restarts, the icon comes back blinking.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/support/win32/ui_driver.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

using namespace ui_driver;
using wine_test::NewScratchDir;
using wine_test::WaitFor;
using wine_test::WriteWholeFile;
using Clock = std::chrono::steady_clock;

// The icon's place: the right end of the notification area (Wine draws
// small icons there with a 2-pixel border).
RECT TrayIconRect() {
  RECT tray{};
  GetWindowRect(TrayWindow(), &tray);
  int side = GetSystemMetrics(SM_CXSMICON) + 4;
  return {tray.right - side, tray.top, tray.right, tray.top + side};
}

// The pictures shown in the icon's place from now on, each with the time
// it appeared, until `count` changes were seen or the limit passed.
struct Change {
  uint64_t picture;
  Clock::time_point at;
};
std::vector<Change> WatchIcon(size_t count, DWORD limitMs = kLimitMs) {
  std::vector<Change> changes;
  uint64_t last = ScreenHash(TrayIconRect());
  auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  while (changes.size() < count && Clock::now() < end) {
    uint64_t now = ScreenHash(TrayIconRect());
    if (now != last) changes.push_back({now, Clock::now()});
    last = now;
    Sleep(5);  // the sampling rate, well under one frame
  }
  return changes;
}

// The first of `pictures` the icon's place shows from now on (sampled well
// under a frame apart), or 0 after the limit.
uint64_t FirstOf(const std::set<uint64_t>& pictures) {
  auto end = Clock::now() + std::chrono::milliseconds(kLimitMs);
  while (Clock::now() < end) {
    uint64_t now = ScreenHash(TrayIconRect());
    if (pictures.count(now)) return now;
    Sleep(5);
  }
  return 0;
}

// Whether the icon's place shows `picture` over several blinking periods.
bool Keeps(uint64_t picture) {
  for (int i = 0; i < 8; ++i) {
    if (ScreenHash(TrayIconRect()) != picture) return false;
    Sleep(100);  // sampling the screen, not waiting for an event
  }
  return true;
}

// True once the icon shows `picture` and keeps it.
bool SettlesOn(uint64_t picture) {
  return WaitFor([&] { return Keeps(picture); });
}

TEST(InboxAlert, BlinksOpensTheFirstInboxAndStopsWhenTheInboxesEmpty) {
  UseBuild(TERMINAL_EXE_PATH, SOURCE_DIR);
  ASSERT_TRUE(EnterDesktop("brenko-alert", 800, 600));
  std::string inbox[3] = {NewScratchDir("in0"), NewScratchDir("in1"), NewScratchDir("in2")};
  ASSERT_TRUE(CreateDirectoryA((inbox[1] + "\\только-каталог").c_str(), nullptr));

  Terminal t("alert");
  SettingsBlock settings{};
  settings.checkInterval = 1;
  ASSERT_TRUE(WriteConfig(t.dir(), settings,
                          {Station("Центр", inbox[0], ""), Station("Склад", inbox[1], ""),
                           Station("Филиал", inbox[2], "")}));
  ASSERT_TRUE(t.Start());
  HWND window = t.WaitUntilStarted();
  ASSERT_NE(window, nullptr);

  // Quiet: a subdirectory is no file; the icon does not change.
  const uint64_t rest = ScreenHash(TrayIconRect());
  ASSERT_TRUE(SettlesOn(rest));

  ASSERT_TRUE(WriteWholeFile(inbox[2] + "\\письмо.txt", "2"));
  ASSERT_TRUE(WriteWholeFile(inbox[0] + "\\отчёт.txt", "0"));
  std::vector<Change> changes = WatchIcon(30);
  ASSERT_EQ(changes.size(), 30u) << "the icon does not blink";
  // Ten pictures in turn, none of them the icon at rest. A loaded machine
  // may let the sampling miss a frame, never show one that is not there.
  std::set<uint64_t> pictures;
  for (const Change& c : changes) pictures.insert(c.picture);
  EXPECT_EQ(pictures.size(), 10u);
  EXPECT_EQ(pictures.count(rest), 0u);
  // A frame lasts 170 ms: 29 changes never come sooner, and they come
  // often enough to look like blinking.
  auto span = changes.back().at - changes.front().at;
  EXPECT_GE(span, std::chrono::milliseconds(29 * 170 - 300));
  EXPECT_LT(span, std::chrono::seconds(30));

  // Explorer restarts: its new taskbar has none of the old icons (deleted
  // here behind the program's back) and says so with "TaskbarCreated". The
  // icon comes back with the frame it had, not the icon at rest, and goes
  // on blinking.
  NOTIFYICONDATAW ours{};
  ours.cbSize = NOTIFYICONDATAW_V1_SIZE;
  ours.hWnd = window;
  ours.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &ours));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &ours));
  std::set<uint64_t> frameOrRest = pictures;
  frameOrRest.insert(rest);
  // The icon's place once the taskbar has drawn it empty.
  ASSERT_TRUE(WaitFor([&] {
    uint64_t now = ScreenHash(TrayIconRect());
    return frameOrRest.count(now) == 0 && Keeps(now);
  })) << "the icon stayed after its deletion";
  ASSERT_TRUE(PostMessageA(window, RegisterWindowMessageA("TaskbarCreated"), 0, 0));
  uint64_t back = FirstOf(frameOrRest);
  ASSERT_NE(back, 0u) << "the icon did not come back";
  EXPECT_NE(back, rest) << "back at rest, not with its frame";
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &ours));
  EXPECT_EQ(WatchIcon(5).size(), 5u) << "it stopped blinking";

  HWND menu = OpenTrayMenu(window);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(Screenshot("tray-menu-alert", {window, menu}));
  ASSERT_TRUE(PickMenuItem(menu, 0));  // "Полученные файлы..."
  // The shell opens a folder window on the first station's inbox.
  std::string folder = inbox[0].substr(inbox[0].rfind('\\') + 1);
  EXPECT_TRUE(WaitFor([&] {
    for (HWND w : TopWindows(0, "ExplorerWClass", nullptr))
      if (TextOf(w).find(folder) != std::string::npos) return true;
    return false;
  })) << folder;

  ASSERT_TRUE(DeleteFileA((inbox[0] + "\\отчёт.txt").c_str()));
  ASSERT_TRUE(DeleteFileA((inbox[2] + "\\письмо.txt").c_str()));
  EXPECT_TRUE(SettlesOn(rest));
}

}  // namespace
