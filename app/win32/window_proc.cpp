// MainWindowProc: the dispatcher of everything that happens on the main
// window. No exception leaves it into the window system.
#include "app/win32/main_window.h"
#include "app/win32/paint.h"
#include "app/win32/status_panel.h"
#include "sched/scan.h"

namespace {

LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kCheckTimer) OnCheckTimer();
      return 0;
    case kCallerConnectedMessage:
      return 0;
    case kPanelChangedMessage:
      RefreshStatusPanel();
      return 0;
    case WM_PAINT:
      PaintMainWindow(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kCheckTimer);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return HandleMessage(window, message, wParam, lParam);
  } catch (...) {
    return 0;
  }
}
