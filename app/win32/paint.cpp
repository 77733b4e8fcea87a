#include "app/win32/paint.h"

#include <cstring>

#include "app/win32/ui_state.h"
#include "app/win32/skin.h"

namespace brenko {

namespace {

constexpr char kContactLine[] = "Поддержка: +7 (495) 555-01-26, www.brenko.ru";
constexpr int kContactLeft = 110;
constexpr int kContactTop = 125;

void PaintContactLine(HDC dc) {
  SetBkColor(dc, RGB(0, 0, 0));
  SetTextColor(dc, RGB(255, 255, 0));
  TextOutA(dc, kContactLeft, kContactTop, kContactLine, int(std::strlen(kContactLine)));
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

}  // namespace brenko
