// The UI driver: terminal.exe worked from another process through the
// Win32 API.
#include "tests/support/win32/ui_driver.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "config/scramble.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace ui_driver {

namespace {

using wine_test::WaitFor;

std::string desktopName;
std::string terminalExe;  // Unix paths
std::string sourceDir;

struct Search {
  DWORD pid;
  const char* className;
  const char* title;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param) {
  Search& s = *reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  char cls[64] = {}, title[256] = {};
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, title, sizeof title);
  bool titleMatches = !s.title || !s.title[0] || std::strcmp(title, s.title) == 0;
  if ((!s.pid || pid == s.pid) && std::strcmp(cls, s.className) == 0 && titleMatches)
    s.found.push_back(window);
  return TRUE;
}

std::string UnixDirOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Texts are read in UTF-16 and converted here: another process's Unicode
// controls (the system's dialogs) do not always convert for an ANSI reader.
std::string Ansi(const wchar_t* text) {
  char out[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
  return out;
}

// The explorer-style dialog keeps the name in an edit inside a combo box;
// the old style has a plain edit.
HWND FileNameField(HWND dialog) {
  HWND box = FindWindowExA(dialog, nullptr, "ComboBoxEx32", nullptr);
  HWND combo = box ? FindWindowExA(box, nullptr, "ComboBox", nullptr) : nullptr;
  HWND edit = combo ? FindWindowExA(combo, nullptr, "Edit", nullptr) : nullptr;
  return edit ? edit : GetDlgItem(dialog, 0x480);
}

}  // namespace

void UseBuild(const char* exe, const char* sources) {
  terminalExe = exe;
  sourceDir = sources;
}

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string TerminalExe() { return WindowsPath(terminalExe); }

std::string ArtifactsDir() {
  std::string dir = UnixDirOf(terminalExe) + "/artifacts";
  CreateDirectoryA(WindowsPath(dir).c_str(), nullptr);
  return dir;
}

bool EnterDesktop(const char* name, int width, int height) {
  HDESK desk = OpenDesktopA(name, 0, FALSE, GENERIC_ALL);
  if (!desk) {
    // explorer makes the desktop and stays as its shell (taskbar, tray).
    std::string command =
        "explorer.exe /desktop=" + std::string(name) + "," + std::to_string(width) + "x" +
        std::to_string(height);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION p{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &p))
      return false;
    CloseHandle(p.hThread);
    CloseHandle(p.hProcess);
    WaitFor([&] { return (desk = OpenDesktopA(name, 0, FALSE, GENERIC_ALL)) != nullptr; });
    if (!desk) return false;
  }
  if (!SetThreadDesktop(desk)) return false;
  desktopName = name;
  return WaitFor([] { return FindWindowA("Shell_TrayWnd", nullptr) != nullptr; });
}

const std::string& CurrentDesktop() { return desktopName; }

std::vector<HWND> TopWindows(DWORD pid, const char* className, const char* title) {
  Search s{pid, className, title, {}};
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitForTopWindow(DWORD pid, const char* className, const char* title, DWORD limitMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        auto all = TopWindows(pid, className, title);
        found = all.empty() ? nullptr : all.front();
        return found != nullptr;
      },
      limitMs);
  return found;
}

bool WaitUntilGone(HWND window, DWORD limitMs) {
  return WaitFor([&] { return !IsWindow(window); }, limitMs);
}

HWND WaitForVisibleDialog(DWORD pid, const char* title, DWORD limitMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND w : TopWindows(pid, "#32770", title))
          if (IsWindowVisible(w)) found = w;
        return found != nullptr;
      },
      limitMs);
  return found;
}

void PostKey(HWND window, WPARAM key) {
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

std::vector<std::string> ListTexts(HWND list) {
  std::vector<std::string> texts;
  LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    if (SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0) < 256)
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(Ansi(text));
  }
  return texts;
}

bool SetFileDialogName(HWND dialog, const std::string& name) {
  HWND field = FileNameField(dialog);
  return field && SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
}

std::string FileDialogName(HWND dialog) { return TextOf(FileNameField(dialog)); }

// Asked of the window itself: for another process's window the system's
// own copy of the title is not kept up to date by edit controls.
std::string TextOf(HWND window) {
  wchar_t text[1024] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                      10000, &copied);
  return Ansi(text);
}

std::string MessageBoxText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }

HWND FindChild(HWND parent, const char* className, const char* text) {
  return FindWindowExA(parent, nullptr, className, text);
}

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

void CloseDialog(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, WPARAM(id), 0); }

HWND OpenTrayMenu(HWND mainWindow) {
  PostMessageA(mainWindow, kTrayCallback, 1, WM_RBUTTONUP);
  DWORD pid = 0;
  GetWindowThreadProcessId(mainWindow, &pid);
  HWND menu = nullptr;
  WaitFor([&] {
    for (HWND w : TopWindows(pid, "#32768", nullptr))
      if (IsWindowVisible(w)) menu = w;
    return menu != nullptr;
  });
  return menu;
}

bool PickMenuItem(HWND menuWindow, int index) {
  // With nothing selected the first Down selects the first item; Down
  // passes over separators.
  for (int i = 0; i <= index; ++i) PostKey(menuWindow, VK_DOWN);
  PostKey(menuWindow, VK_RETURN);
  return WaitFor([&] { return !IsWindow(menuWindow) || !IsWindowVisible(menuWindow); });
}

void DismissMenu(HWND menuWindow) {
  PostKey(menuWindow, VK_ESCAPE);
  WaitFor([&] { return !IsWindow(menuWindow) || !IsWindowVisible(menuWindow); });
}

HWND TrayWindow() { return FindWindowA("Shell_TrayWnd", nullptr); }

uint64_t ScreenHash(const RECT& rect) {
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return 0;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  const auto* p = static_cast<const unsigned char*>(bits);
  for (size_t i = 0; bits && i < size_t(width) * height * 4; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return hash;
}

namespace {

BOOL CALLBACK FindUnpainted(HWND child, LPARAM param) {
  if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
    *reinterpret_cast<bool*>(param) = true;
    return FALSE;
  }
  return TRUE;
}

// Something of `window` is still to be painted: the system keeps an update
// region for it until its owner's paint has begun.
bool NeedsPaint(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  bool found = false;
  EnumChildWindows(window, FindUnpainted, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A message the owning thread answers only from its message loop, so not
// while a paint is under way.
bool RoundTrip(HWND window) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored) != 0;
}

// Samples, 50 ms apart, that must show the same pixels after the last
// change: Wine copies a window's drawing to the display a little later.
constexpr int kSteadySamples = 3;

}  // namespace

bool WaitUntilPainted(HWND window, DWORD limitMs) {
  uint64_t last = 0;
  int steady = 0;
  return WaitFor(
      [&] {
        if (!IsWindowVisible(window) || NeedsPaint(window) || !RoundTrip(window)) {
          steady = 0;
          return false;
        }
        RECT place{};
        GetWindowRect(window, &place);
        uint64_t now = ScreenHash(place);
        steady = now == last ? steady + 1 : 0;
        last = now;
        return steady >= kSteadySamples;
      },
      limitMs);
}

bool Screenshot(const std::string& name, std::initializer_list<HWND> shown) {
  for (HWND window : shown)
    if (!WaitUntilPainted(window)) return false;
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  std::string out = ArtifactsDir() + "/" + name + ".png";
  std::string part = out + ".part";
  DeleteFileA(WindowsPath(out).c_str());
  // ImageMagick on the Xvfb display, a Unix program that Wine starts; the
  // picture appears under its final name only once it is complete.
  if (!wine_test::RunUnix("import -window root -crop " + std::to_string(desktop.right) + "x" +
                         std::to_string(desktop.bottom) + "+0+0 +repage png:'" + part + "' && mv '" +
                         part + "' '" + out + "'"))
    return false;
  return WaitFor([&] { return GetFileAttributesA(WindowsPath(out).c_str()) != INVALID_FILE_ATTRIBUTES; });
}

bool WriteConfig(const std::string& dir, const SettingsBlock& settings,
                 const std::vector<StationRecord>& stations) {
  if (RegSetValueA(HKEY_CURRENT_USER, "Software\\BrenkoTerminal\\BinValue", REG_SZ, "", 0) !=
      ERROR_SUCCESS)
    return false;
  SettingsBlock block = settings;
  block.stationCount = int32_t(stations.size());
  std::vector<StationRecord> table = stations;
  ScrambleBlock(&block, "", sizeof block);
  if (!table.empty()) ScrambleBlock(table.data(), "", int32_t(table.size() * sizeof table[0]));
  std::string bytes(reinterpret_cast<const char*>(&block), sizeof block);
  bytes.append(reinterpret_cast<const char*>(table.data()), table.size() * sizeof table[0]);
  return wine_test::WriteWholeFile(dir + "\\config.bin", bytes);
}

StationRecord Station(const std::string& name, const std::string& inboxDir,
                      const std::string& outboxDir) {
  StationRecord r{};
  std::strncpy(r.name, name.c_str(), sizeof r.name - 1);
  std::strncpy(r.inboxDir, inboxDir.c_str(), sizeof r.inboxDir - 1);
  std::strncpy(r.outboxDir, outboxDir.c_str(), sizeof r.outboxDir - 1);
  return r;
}

Terminal::Terminal(const char* tag) : dir_(wine_test::NewScratchDir(tag)) {
  CopyFileA(TerminalExe().c_str(), (dir_ + "\\terminal.exe").c_str(), TRUE);
  CopyFileA(WindowsPath(sourceDir + "/res/face.bmp").c_str(),
            (dir_ + "\\face.bmp").c_str(), TRUE);
}

Terminal::~Terminal() {
  if (process_.hProcess) {
    if (Running()) {
      for (HWND w : TopWindows(pid(), kMainClass, kMainTitle)) PostMessageA(w, WM_CLOSE, 0, 0);
      if (WaitForSingleObject(process_.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

bool Terminal::Start() {
  std::string exe = dir_ + "\\terminal.exe";
  std::string command = "\"" + exe + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.lpDesktop = desktopName.empty() ? nullptr : desktopName.data();
  return CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        dir_.c_str(), &si, &process_) != FALSE;
}

HWND Terminal::WaitForWindow(const char* className, const char* title, DWORD limitMs) const {
  return WaitForTopWindow(pid(), className, title, limitMs);
}

HWND Terminal::WaitUntilStarted(bool portBox) {
  if (portBox) {
    HWND box = WaitForWindow("#32770", "error");
    if (!box) return nullptr;
    CloseDialog(box, IDOK);
  }
  HWND window = WaitForWindow(kMainClass, kMainTitle);
  if (!window) return nullptr;
  // Showing the window is start-up's last step, after the banner. The
  // banner itself is no sign to wait for: a call begun at the first check
  // may already have pushed it off the panel.
  if (!WaitFor([&] { return IsWindowVisible(window) != FALSE; })) return nullptr;
  main_ = window;
  return window;
}

DWORD Terminal::WaitForExit(DWORD limitMs) {
  DWORD code = 0xDEAD;
  if (WaitForSingleObject(process_.hProcess, limitMs) == WAIT_OBJECT_0)
    GetExitCodeProcess(process_.hProcess, &code);
  return code;
}

bool Terminal::Running() const {
  return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

}  // namespace ui_driver
