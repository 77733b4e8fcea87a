/*
 * Thin wrappers over the ANSI dialog calls of Win32; they keep no state, and a missing control is
 * not reported.
 */
#include "app/win32/dialog_controls.h"

#include <vector>

#include "app/win32/ui_state.h"

namespace brenko {

std::string ControlText(HWND dialog, int id, int limit) {
  // One more than `limit` for the ending zero; zero-filled, so a failed read gives an empty
  // string.
  std::vector<char> text(size_t(limit) + 1, 0);
  GetDlgItemTextA(dialog, id, text.data(), limit + 1);
  return text.data();
}

void SetControlText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextA(dialog, id, text.c_str());
}

void LimitEdit(HWND dialog, int id, int characters) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, WPARAM(characters), 0);
}

bool IsTicked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Tick(HWND dialog, int id, bool ticked) {
  CheckDlgButton(dialog, id, ticked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableControl(HWND dialog, int id, bool enabled) {
  EnableWindow(GetDlgItem(dialog, id), enabled);
}

// While ui.instance is null, the running executable's own module serves.
HINSTANCE DialogResources() { return ui.instance ? ui.instance : GetModuleHandleA(nullptr); }

}  // namespace brenko
