// Dialog 101, "Получатель...": the station names in table order, so that
// a list position is a station index.
#include <algorithm>
#include <cstring>

#include "app/win32/guarded_dialog_proc.h"
#include "app/win32/send_file.h"
#include "app/win32/ui_state.h"
#include "res/resource_ids.h"

namespace brenko {

namespace {

// What one opening of the dialog works on, held by the dialog window.
struct Recipients {
  const StationList& table;
  int listed;
  int chosen = -1;
};

void FillList(HWND dialog, const Recipients& r) {
  HWND list = GetDlgItem(dialog, IDC_RECIPIENT_LIST);
  for (int i = 0; i < r.listed; ++i) {
    char name[sizeof r.table[i].name + 1] = {};
    std::memcpy(name, r.table[i].name, sizeof r.table[i].name);
    SendMessageA(list, LB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(name));
  }
}

// The item with the focus: the name clicked or moved to, the first one
// when the user chose none.
int FocusedStation(HWND dialog, const Recipients& r) {
  LRESULT at = SendDlgItemMessageA(dialog, IDC_RECIPIENT_LIST, LB_GETCARETINDEX, 0, 0);
  return at >= 0 && at < r.listed ? int(at) : -1;
}

INT_PTR HandleRecipientMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    FillList(dialog, *reinterpret_cast<const Recipients*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto* r = reinterpret_cast<Recipients*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (LOWORD(wParam)) {
    case IDOK:
      r->chosen = FocusedStation(dialog, *r);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:  // also Escape and the close box
      r->chosen = -1;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int ChooseRecipient(const StationList& table, int listed) {
  Recipients r{table, std::max(0, std::min(listed, int(table.size())))};
  DialogBoxParamW(ui.instance, MAKEINTRESOURCEW(IDD_RECIPIENT), ui.mainWindow,
                  GuardedDialogProc<HandleRecipientMessage>, reinterpret_cast<LPARAM>(&r));
  return r.chosen;
}

}  // namespace brenko
