#include "app/win32/skin.h"

#include "app/win32/ui_state.h"

namespace brenko {

namespace {

struct SkinContext {
  HDC dc;
  HGDIOBJ previous;
  int width;
  int height;
};

SkinContext SelectSkin(HDC compatibleWith) {
  SkinContext s{CreateCompatibleDC(compatibleWith), nullptr, 0, 0};
  s.previous = SelectObject(s.dc, ui.skinBitmap);
  BITMAP bm{};
  GetObjectA(ui.skinBitmap, sizeof bm, &bm);
  s.width = bm.bmWidth;
  s.height = bm.bmHeight;
  return s;
}

void Release(const SkinContext& s) {
  SelectObject(s.dc, s.previous);
  DeleteDC(s.dc);
}

// Adds the runs of row y that are not of the background colour. A row
// ends as soon as a run stops at its last pixel; for a bitmap at least two
// pixels wide that loses nothing, because a run stops there only on a
// background pixel.
void AddRow(HRGN shape, const SkinContext& s, int y, COLORREF background) {
  int x = 0;
  while (x < s.width - 1) {
    while (x < s.width && GetPixel(s.dc, x, y) == background) ++x;
    if (x == s.width) return;
    int start = x;
    while (x < s.width && GetPixel(s.dc, x, y) != background) ++x;
    // Runs never overlap, so exclusive-or gives their union.
    HRGN run = CreateRectRgn(start, y, x, y + 1);
    CombineRgn(shape, shape, run, RGN_XOR);
    DeleteObject(run);
  }
}

// Where the window's top-left corner lies in client coordinates: the
// frame and the caption (3 and 22 pixels with the classic metrics).
POINT WindowOriginInClient(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  POINT origin{outer.left, outer.top};
  ScreenToClient(window, &origin);
  return origin;
}

}  // namespace

void LoadSkin() {
  ui.skinBitmap = static_cast<HBITMAP>(
      LoadImageA(nullptr, "face.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

void BuildSkinRegion(HDC paintContext) {
  if (!ui.skinBitmap) {
    ui.skinPending = false;
    return;
  }
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  SkinContext s = SelectSkin(paintContext);
  COLORREF background = GetPixel(s.dc, 0, 0);
  for (int y = 0; y < s.height; ++y) AddRow(shape, s, y, background);
  Release(s);
  // The window owns the region from here on.
  SetWindowRgn(ui.mainWindow, shape, TRUE);
  ui.skinPending = false;
}

void PaintSkin(HWND window, HDC paintContext) {
  if (!ui.skinBitmap) return;
  SkinContext s = SelectSkin(paintContext);
  POINT at = WindowOriginInClient(window);
  BitBlt(paintContext, at.x, at.y, s.width, s.height, s.dc, 0, 0, SRCCOPY);
  Release(s);
}

}  // namespace brenko
