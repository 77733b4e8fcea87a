#include "tests/support/win32/dialog_layout.h"

#include <cstdio>


namespace dialog_layout {

namespace {

std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool IsIcon(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON; }

RECT PlaceOf(HWND dialog, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

HWND Find(HWND dialog, const Row& row, const RECT& expected) {
  if (row.id != -1) return GetDlgItem(dialog, row.id);
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (row.kind == kIcon) {
      RECT r = PlaceOf(dialog, c);
      if (IsIcon(c) && r.left == expected.left && r.top == expected.top) return c;
    } else if (!IsIcon(c) && TextOf(c) == row.text && (GetDlgCtrlID(c) == 0xFFFF || GetDlgCtrlID(c) == -1)) {
      return c;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> Misplaced(HWND dialog, const std::vector<Row>& rows) {
  std::vector<std::string> wrong;
  for (const Row& row : rows) {
    // The dialog manager converts the place and the size each on its own.
    RECT place{row.left, row.top, 0, 0}, size{0, 0, row.width, row.height};
    MapDialogRect(dialog, &place);
    MapDialogRect(dialog, &size);
    RECT expected{place.left, place.top, place.left + size.right, place.top + size.bottom};
    char what[160];
    std::snprintf(what, sizeof what, "id %d \"%s\" at %d,%d", row.id, row.text, row.left, row.top);
    HWND c = Find(dialog, row, expected);
    if (!c || !IsWindowVisible(c)) {
      wrong.push_back(std::string(what) + ": not shown");
      continue;
    }
    RECT r = PlaceOf(dialog, c);
    bool fits = r.left == expected.left && r.top == expected.top;
    if (row.kind != kIcon) fits = fits && r.right == expected.right;
    if (row.kind == kControl) fits = fits && r.bottom == expected.bottom;
    if (!fits) {
      char at[96];
      std::snprintf(at, sizeof at, ": at %ld,%ld-%ld,%ld, not %ld,%ld-%ld,%ld", r.left, r.top,
                    r.right, r.bottom, expected.left, expected.top, expected.right,
                    expected.bottom);
      wrong.push_back(std::string(what) + at);
    }
  }
  return wrong;
}

namespace {

// The room the label's text needs: one line unless the label wraps, and
// then lines no wider than the label.
RECT NeededRoom(HWND label, const RECT& room, const char* text) {
  LONG style = GetWindowLongA(label, GWL_STYLE);
  LONG type = style & SS_TYPEMASK;
  UINT format = DT_CALCRECT | DT_EXPANDTABS;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format |= DT_SINGLELINE;
  else format |= DT_WORDBREAK;
  RECT needed{0, 0, room.right, 0};
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
  DrawTextA(dc, text, -1, &needed, format);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return needed;
}

bool IsTextLabel(HWND window) {
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  LONG type = GetWindowLongA(window, GWL_STYLE) & SS_TYPEMASK;
  bool drawsText = type <= SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
  return std::string(cls) == "Static" && drawsText;
}

}  // namespace

std::vector<std::string> ClippedTexts(HWND dialog, int* labels) {
  std::vector<std::string> clipped;
  *labels = 0;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::string text = TextOf(c);
    if (text.empty() || !IsTextLabel(c)) continue;
    ++*labels;
    RECT room;
    GetClientRect(c, &room);
    RECT needed = NeededRoom(c, room, text.c_str());
    if (needed.right > room.right || needed.bottom > room.bottom) {
      char what[160];
      std::snprintf(what, sizeof what, "\"%s\" needs %ld x %ld pixels, its label has %ld x %ld",
                    text.c_str(), needed.right, needed.bottom, room.right, room.bottom);
      clipped.push_back(what);
    }
  }
  return clipped;
}

}  // namespace dialog_layout
