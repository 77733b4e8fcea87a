#include "app/win32/panel_fit.h"

namespace brenko {

namespace {

// How a static with SS_LEFT draws its text.
constexpr UINT kStaticLeftFormat = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
const wchar_t kSeparator[] = L" \n ";

int TextHeight(HDC dc, const wchar_t* text, size_t length, int width) {
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text, int(length), &r, kStaticLeftFormat | DT_CALCRECT);
  return r.bottom - r.top;
}

// Where the newest entry ends: the separator after it adds only a blank
// line, which may fall below the edge.
size_t NewestEntryEnd(const std::wstring& text) {
  size_t at = text.rfind(kSeparator);
  return at == std::wstring::npos ? text.size() : at;
}

}  // namespace

std::wstring NewestEntriesThatFit(HWND panel, const std::wstring& text) {
  RECT client{};
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(panel, WM_GETFONT, 0, 0));
  HDC dc = GetDC(panel);
  if (!dc || !GetClientRect(panel, &client)) {
    if (dc) ReleaseDC(panel, dc);
    return text;
  }
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  size_t start = 0;
  const size_t end = NewestEntryEnd(text);
  while (TextHeight(dc, text.c_str() + start, end - start, client.right) > client.bottom) {
    size_t lineFeed = text.find(L'\n', start);
    if (lineFeed == std::wstring::npos || lineFeed + 1 >= end) break;  // the newest alone
    start = lineFeed + 1;
  }
  if (previous) SelectObject(dc, previous);
  ReleaseDC(panel, dc);
  return text.substr(start);
}

}  // namespace brenko
