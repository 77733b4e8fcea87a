#include "tests/support/win32/dialog_driver.h"

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/win32/wine_support.h"


namespace dialog_driver {

namespace {

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

struct Search {
  const char* caption;
  HWND owner;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  if (ClassOf(window) != "#32770") return TRUE;
  if (s->owner && GetWindow(window, GW_OWNER) != s->owner) return TRUE;
  if (s->caption) {
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    if (std::string(caption) != s->caption) return TRUE;
  }
  s->found = window;
  return FALSE;
}

BOOL CALLBACK CollectDialogs(HWND window, LPARAM param) {
  if (ClassOf(window) == "#32770") reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// Cancels the dialogs of `thread`, innermost (most recently opened) first,
// until `closed` or the limit.
void CancelLeftovers(DWORD thread, const std::atomic<bool>& closed) {
  wine_test::WaitFor([&] {
    if (closed) return true;
    std::vector<HWND> open;
    EnumThreadWindows(thread, CollectDialogs, LPARAM(&open));
    for (HWND w : open) {
      PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
      PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
    return false;
  }, 120000);
}

}  // namespace

HINSTANCE TerminalResources(const char* unixPath) {
  static HINSTANCE module =
      LoadLibraryExA(WindowsPath(unixPath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

void Drive(const std::function<void()>& open, const std::function<void()>& script) {
  std::atomic<bool> closed{false};
  const DWORD here = GetCurrentThreadId();
  std::thread driver([&] {
    script();
    CancelLeftovers(here, closed);
  });
  open();
  closed = true;
  driver.join();
}

HWND WaitForDialog(const char* caption, HWND owner, DWORD limitMs) {
  Search s{caption, owner, nullptr};
  wine_test::WaitFor([&] {
    EnumWindows(MatchDialog, LPARAM(&s));
    return s.found != nullptr;
  }, limitMs);
  return s.found;
}

bool WaitUntilClosed(HWND window, DWORD limitMs) {
  return wine_test::WaitFor([&] { return !IsWindow(window); }, limitMs);
}

std::string Text(HWND dialog, int id) {
  char text[1024] = {};
  SendDlgItemMessageA(dialog, id, WM_GETTEXT, sizeof text, LPARAM(text));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, LPARAM(text.c_str()));
}

void Type(HWND dialog, int id, const std::string& text) {
  HWND control = GetDlgItem(dialog, id);
  if (ClassOf(control) == "ComboBox") control = FindWindowExA(control, nullptr, "Edit", nullptr);
  SendMessageA(control, EM_SETSEL, 0, -1);
  SendMessageA(control, WM_CHAR, VK_BACK, 0);
  for (char c : text) SendMessageA(control, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }

bool Checked(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ClickBox(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }

void Press(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

bool PressAndSettle(HWND dialog, int id, DWORD limitMs) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             LPARAM(GetDlgItem(dialog, id)), SMTO_NORMAL, limitMs, &result) != 0;
}

std::string BoxText(HWND box) { return Text(box, 0xFFFF); }

bool BoxHasIcon(HWND box) {
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ClassOf(c) == "Static" &&
        SendMessageA(c, STM_GETICON, 0, 0))
      return true;
  }
  return false;
}

void Answer(HWND window, int id) {
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

namespace {

// Draws `window` as it paints itself into a bitmap of its size, then each
// of its controls into its own bitmap copied to the control's place, the
// lowest first. Nothing is read from the screen, which other tests' windows
// share.
void DrawWindow(HWND window, HDC target, int left, int top) {
  RECT r;
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  HDC memory = CreateCompatibleDC(target);
  HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // What lies below shows through where the control draws nothing (the
  // inside of a group box).
  BitBlt(memory, 0, 0, width, height, target, left, top, SRCCOPY);
  PrintWindow(window, memory, 0);
  BitBlt(target, left, top, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

// Wine's printing leaves out the frames of bordered controls.
void DrawBorder(HWND window, HDC target, int left, int top) {
  RECT r;
  GetWindowRect(window, &r);
  RECT place{left, top, left + r.right - r.left, top + r.bottom - r.top};
  if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
    DrawEdge(target, &place, EDGE_SUNKEN, BF_RECT);
  else if (GetWindowLongA(window, GWL_STYLE) & WS_BORDER)
    FrameRect(target, &place, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void DrawWithControls(HWND window, HDC target, int left, int top);

// The visible children of `window`, the lowest first, placed as they lie
// relative to the screen point `origin`, which is drawn at (left, top).
void DrawChildren(HWND window, HDC target, POINT origin, int left, int top) {
  HWND first = GetWindow(window, GW_CHILD);
  if (!first) return;
  for (HWND c = GetWindow(first, GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV)) {
    if (!IsWindowVisible(c)) continue;
    RECT place;
    GetWindowRect(c, &place);
    DrawWithControls(c, target, left + place.left - origin.x, top + place.top - origin.y);
  }
}

void DrawWithControls(HWND window, HDC target, int left, int top) {
  DrawWindow(window, target, left, top);
  DrawBorder(window, target, left, top);
  RECT frame;
  GetWindowRect(window, &frame);
  DrawChildren(window, target, {frame.left, frame.top}, left, top);
}

// The dialog's client area as it paints itself, then its controls.
void DrawClientWithControls(HWND dialog, HDC target) {
  PrintWindow(dialog, target, PW_CLIENTONLY);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  DrawChildren(dialog, target, origin, 0, 0);
}

}  // namespace

std::string SaveScreenshot(HWND window, const std::string& unixDir, const std::string& name) {
  RECT r;
  GetClientRect(window, &r);
  const int width = r.right, height = r.bottom;
  if (width <= 0 || height <= 0) return {};
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                    DIB_RGB_COLORS, &bits, nullptr, 0);
  std::string pixels;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    DrawClientWithControls(window, memory);
    GdiFlush();
    SelectObject(memory, old);
    pixels.assign(static_cast<const char*>(bits), size_t((width * 3 + 3) & ~3) * size_t(height));
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (pixels.empty()) return {};

  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = DWORD(file.bfOffBits + pixels.size());
  std::string content(reinterpret_cast<const char*>(&file), sizeof file);
  content.append(reinterpret_cast<const char*>(&header), sizeof header);
  content += pixels;
  std::string dir = WindowsPath(unixDir);
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string path = dir + "\\" + name + ".bmp";
  return wine_test::WriteWholeFile(path, content) ? path : std::string();
}

}  // namespace dialog_driver
