// Painting the main window. The window has no skin yet: it keeps its
// rectangle and shows the class's menu colour behind its controls.
#include "app/win32/paint.h"

#include "app/app_state.h"

void PaintMainWindow(HWND window) {
  PAINTSTRUCT ps;
  BeginPaint(window, &ps);
  // Without a skin there is no shape to cut; the first paint settles that.
  app.skinPending = 0;
  EndPaint(window, &ps);
}
