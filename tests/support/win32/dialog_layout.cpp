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

}  // namespace dialog_layout
