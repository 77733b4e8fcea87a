// The skin: face.bmp painted on the main window, whose shape is cut from
// it. The colour of the bitmap's top-left pixel is the background that is
// cut away.
#pragma once
#include <windows.h>

namespace brenko {

// Loads "face.bmp" from the working directory into ui.skinBitmap; a
// missing or unreadable file leaves no skin.
void LoadSkin();
// Cuts the main window's shape out of the skin, row by row, and clears
// ui.skinPending. Without a skin the window keeps its rectangle.
void BuildSkinRegion(HDC paintContext);
// Copies the skin so that its top-left pixel lies on the window's
// top-left corner, the origin of the window's shape.
void PaintSkin(HWND window, HDC paintContext);

}  // namespace brenko
