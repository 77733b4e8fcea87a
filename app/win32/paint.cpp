#include "app/win32/paint.h"

#include <string>

#include "app/win32/ui_state.h"
#include "app/win32/skin.h"
#include "app/win32/wide_text.h"

namespace brenko {

namespace {

// Short enough that, in the default (System) font, it ends well inside the
// skin's black strip, which runs from x 50 to 410 under it.
constexpr char kContactLine[] = "Поддержка: +7 (495) 555-01-26, brenko.ru";
constexpr int kContactLeft = 110;
constexpr int kContactTop = 125;

void PaintContactLine(HDC dc) {
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, RGB(255, 255, 0));
  std::wstring line = Wide(kContactLine);
  TextOutW(dc, kContactLeft, kContactTop, line.c_str(), int(line.size()));
}

}  // namespace

void PaintMainWindow(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  if (ui.skinPending) BuildSkinRegion(dc);
  PaintSkin(window, dc);
  PaintContactLine(dc);
  EndPaint(window, &ps);
}

RECT ContactLineRect(HDC dc) {
  SIZE size{};
  std::wstring line = Wide(kContactLine);
  GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
  return {kContactLeft, kContactTop, kContactLeft + size.cx, kContactTop + size.cy};
}

}  // namespace brenko
