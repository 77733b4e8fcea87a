#include "app/win32/about.h"

#include "app/win32/ui_state.h"
#include "res/resource_ids.h"

namespace brenko {

namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND) {
    WORD id = LOWORD(wParam);
    // OK, or Escape and the close box.
    if (id == IDOK || id == IDCANCEL) {
      EndDialog(dialog, id);
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace

void ShowAbout() {
  // The W call keeps the resource's Unicode texts on any code page.
  DialogBoxParamW(ui.instance, MAKEINTRESOURCEW(IDD_ABOUT), ui.mainWindow, AboutProc, 0);
}

}  // namespace brenko
