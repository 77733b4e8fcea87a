// The stations dialog (resource 102): the station table one record at a
// time, stepping through it, storing the form, adding and deleting. It works
// on the live table; config.bin is written only by the settings dialog.
#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "app/win32/ui_state.h"
#include "app/win32/dialogs.h"
#include "config/station_editing.h"
#include "app/win32/dialog_controls.h"
#include "app/win32/guarded_dialog_proc.h"
#include "app/win32/wide_text.h"
#include "res/resource_ids.h"

namespace brenko {

namespace {

// Characters each edit takes: the record's field less its zero.
struct EditLimit {
  int id;
  int characters;
};
constexpr EditLimit kEditLimits[] = {
    {IDC_STATION_NAME, sizeof StationRecord::name - 1},
    {IDC_LOGIN, sizeof StationRecord::login - 1},
    {IDC_PASSWORD, sizeof StationRecord::password - 1},
    {IDC_PASSWORD_CONFIRM, sizeof StationRecord::password - 1},
    {IDC_PHONE, sizeof StationRecord::phone - 1},
    {IDC_INBOX_DIR, sizeof StationRecord::inboxDir - 1},
    {IDC_OUTBOX_DIR, sizeof StationRecord::outboxDir - 1},
    {IDC_START_HOUR, 2},
    {IDC_START_MINUTE, 2},
    {IDC_END_HOUR, 2},
    {IDC_END_MINUTE, 2},
};

void ShowStation(HWND dialog, const StationRecord& record) {
  StationForm f = FormOf(record);
  SetControlText(dialog, IDC_STATION_NAME, f.name);
  SetControlText(dialog, IDC_LOGIN, f.login);
  SetControlText(dialog, IDC_PASSWORD, f.password);
  SetControlText(dialog, IDC_PASSWORD_CONFIRM, f.passwordAgain);
  SetControlText(dialog, IDC_PHONE, f.phone);
  SetControlText(dialog, IDC_INBOX_DIR, f.inboxDir);
  SetControlText(dialog, IDC_OUTBOX_DIR, f.outboxDir);
  SetControlText(dialog, IDC_END_HOUR, f.endHour);
  SetControlText(dialog, IDC_END_MINUTE, f.endMinute);
  SetControlText(dialog, IDC_START_HOUR, f.startHour);
  SetControlText(dialog, IDC_START_MINUTE, f.startMinute);
}

StationForm ReadStationForm(HWND dialog) {
  StationForm f;
  f.name = ControlText(dialog, IDC_STATION_NAME, sizeof StationRecord::name - 1);
  f.inboxDir = ControlText(dialog, IDC_INBOX_DIR, sizeof StationRecord::inboxDir - 1);
  f.outboxDir = ControlText(dialog, IDC_OUTBOX_DIR, sizeof StationRecord::outboxDir - 1);
  f.phone = ControlText(dialog, IDC_PHONE, sizeof StationRecord::phone - 1);
  f.login = ControlText(dialog, IDC_LOGIN, sizeof StationRecord::login - 1);
  f.password = ControlText(dialog, IDC_PASSWORD, sizeof StationRecord::password - 1);
  f.passwordAgain = ControlText(dialog, IDC_PASSWORD_CONFIRM, sizeof StationRecord::password - 1);
  f.endHour = ControlText(dialog, IDC_END_HOUR, 2);
  f.endMinute = ControlText(dialog, IDC_END_MINUTE, 2);
  f.startHour = ControlText(dialog, IDC_START_HOUR, 2);
  f.startMinute = ControlText(dialog, IDC_START_MINUTE, 2);
  return f;
}

StationEditor& EditorOf(HWND dialog) {
  return *reinterpret_cast<StationEditor*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void SetNavigationButtons(HWND dialog) {
  NavigationButtons b = EditorOf(dialog).Buttons();
  EnableControl(dialog, IDC_PREVIOUS, b.previous);
  EnableControl(dialog, IDC_NEXT, b.next);
}

// Whatever was typed and not stored is replaced by the station shown.
void Navigate(HWND dialog, int direction) {
  StationRecord shown;
  if (EditorOf(dialog).Navigate(direction, shown)) ShowStation(dialog, shown);
  SetNavigationButtons(dialog);
}

// Boxes and the folder browser are owned by this dialog, so that it cannot
// be used (a station deleted, the form stored twice) while they are up.
void StoreForm(HWND dialog) {
  StationForm form = ReadStationForm(dialog);
  if (form.password != form.passwordAgain)
    MessageBoxW(dialog, Wide("Пароли не совпадают!").c_str(), L"error", MB_OK | MB_ICONERROR);
  StationEditor& editor = EditorOf(dialog);
  const bool appending = editor.adding();
  editor.Store(form);
  // The form already shows the new station.
  if (appending) SetNavigationButtons(dialog);
}

void DeleteShown(HWND dialog) {
  StationEditor& editor = EditorOf(dialog);
  if (!editor.CanDelete()) return;
  if (MessageBoxW(dialog, Wide("Вы действительно хотите удалить\n текущую станцию?").c_str(),
                  Wide("Удаление?").c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (editor.DeleteShown()) Navigate(dialog, kShowPrevious);
}

// False when the user cancelled or the folder has no path that fits the
// station's field (a shell folder, or too long): the edit is unchanged.
bool BrowseFolder(int button, HWND dialog) {
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // The title is ours, in Unicode; the path is the user's, in the ANSI
  // code page like every path the station keeps.
  wchar_t chosen[MAX_PATH] = {};
  std::wstring title = Wide("Выберите каталог");
  BROWSEINFOW browse{};
  browse.hwndOwner = dialog;
  browse.pszDisplayName = chosen;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_DONTGOBELOWDOMAIN;
  LPITEMIDLIST folder = SHBrowseForFolderW(&browse);
  char path[MAX_PATH] = {};
  bool got = folder && SHGetPathFromIDListA(folder, path) && path[0] &&
             std::strlen(path) < sizeof StationRecord::inboxDir;
  if (folder) CoTaskMemFree(folder);
  if (SUCCEEDED(com)) CoUninitialize();
  if (!got) return false;
  SetControlText(dialog, button == IDC_BROWSE_INBOX ? IDC_INBOX_DIR : IDC_OUTBOX_DIR, path);
  return true;
}

void StartAdding(HWND dialog) {
  StationEditor& editor = EditorOf(dialog);
  editor.BeginAdding();
  ShowStation(dialog, editor.record());
  EnableControl(dialog, IDC_ADD, false);
  EnableControl(dialog, IDC_DELETE, false);
}

INT_PTR HandleStationsMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    Navigate(dialog, kShowSame);
    for (const EditLimit& limit : kEditLimits) LimitEdit(dialog, limit.id, limit.characters);
    return 0;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED || !GetWindowLongPtrA(dialog, DWLP_USER))
    return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      StoreForm(dialog);
      EndDialog(dialog, IDOK);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return 1;
    case IDC_BROWSE_INBOX:
    case IDC_BROWSE_OUTBOX:
      BrowseFolder(LOWORD(wParam), dialog);
      return 0;
    case IDC_PREVIOUS:
      Navigate(dialog, kShowPrevious);
      return 0;
    case IDC_NEXT:
      Navigate(dialog, kShowNext);
      return 0;
    case IDC_DELETE:
      DeleteShown(dialog);
      return 0;
    case IDC_ADD:
      StartAdding(dialog);
      return 0;
    case IDC_STORE:
      StoreForm(dialog);
      EnableControl(dialog, IDC_ADD, true);
      EnableControl(dialog, IDC_DELETE, true);
      return 0;
    default:
      return 0;
  }
}

}  // namespace

// Each opening edits afresh, at the first station: a new station is added
// only within one opening, so a later store never appends.
void ShowStationsDialog(HWND owner, Configuration& config) {
  StationEditor editor(config);
  DialogBoxParamW(DialogResources(), MAKEINTRESOURCEW(IDD_STATIONS), owner,
                  GuardedDialogProc<HandleStationsMessage>, reinterpret_cast<LPARAM>(&editor));
}

}  // namespace brenko
