// Dialog 101, "Получатель...": the station names in table order, so that
// a list position is a station index.
#include <algorithm>
#include <cstring>

#include "app/app_state.h"
#include "app/win32/ui_state.h"
#include "res/resource_ids.h"
#include "sched/win32/manual_send.h"

namespace {

int ListedCount(const StationList& table) {
  return std::max(0, std::min(app.settings.stationCount, int(table.size())));
}

void FillList(HWND dialog, const StationList& table) {
  HWND list = GetDlgItem(dialog, IDC_RECIPIENT_LIST);
  for (int i = 0; i < ListedCount(table); ++i) {
    char name[sizeof table[i].name + 1] = {};
    std::memcpy(name, table[i].name, sizeof table[i].name);
    SendMessageA(list, LB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(name));
  }
}

// The item with the focus: the name clicked or moved to, the first one
// when the user chose none.
int FocusedStation(HWND dialog, const StationList& table) {
  LRESULT at = SendDlgItemMessageA(dialog, IDC_RECIPIENT_LIST, LB_GETCARETINDEX, 0, 0);
  return at >= 0 && at < ListedCount(table) ? int(at) : -1;
}

INT_PTR CALLBACK RecipientProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    app.recipientIndex = -1;
    FillList(dialog, *reinterpret_cast<const StationList*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  const auto* table = reinterpret_cast<const StationList*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (LOWORD(wParam)) {
    case IDOK:
      app.recipientIndex = FocusedStation(dialog, *table);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:  // also Escape and the close box
      app.recipientIndex = -1;
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void ChooseRecipient(const StationSnapshot& table) {
  app.recipientIndex = -1;
  DialogBoxParamA(ui.instance, MAKEINTRESOURCEA(IDD_RECIPIENT), ui.mainWindow, RecipientProc,
                  reinterpret_cast<LPARAM>(table.get()));
}
