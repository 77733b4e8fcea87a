#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <string>

#include "app/win32/ui_state.h"
#include "app/win32/send_file.h"
#include "platform/field_text.h"
#include "platform/files.h"

namespace brenko {

namespace {

// The bare name of `file` as the file system spells it.
bool BareName(const char* file, char (&name)[MAX_PATH]) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(file, &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  std::memcpy(name, found.cFileName, sizeof name);
  name[MAX_PATH - 1] = 0;
  return true;
}

// The dialog may move the process's working directory; relative inbox and
// outbox texts are meant from the program's own.
bool PickFile(HWND window) {
  char cwd[MAX_PATH] = {};
  DWORD kept = GetCurrentDirectoryA(sizeof cwd, cwd);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = "All\0*.*\0Text\0*.TXT\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = ui.pickedFile;
  ofn.nMaxFile = sizeof ui.pickedFile;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  bool picked = GetOpenFileNameA(&ofn) != FALSE;
  if (kept > 0 && kept < sizeof cwd) SetCurrentDirectoryA(cwd);
  return picked;
}

}  // namespace

bool CopyToOutbox(const char* file, const StationList& table, int index) {
  if (index < 0 || index >= int(table.size())) return false;
  const StationRecord& station = table[index];
  std::string outbox = FieldText(station.outboxDir);
  if (outbox.empty()) return false;
  char name[MAX_PATH];
  if (!BareName(file, name)) return false;
  std::string target = JoinPath(outbox, name);
  if (target.size() >= MAX_PATH) return false;
  return CopyFileA(file, target.c_str(), TRUE) != FALSE;
}

void SendFileCommand(HWND window, const Configuration& config) {
  if (!PickFile(window)) return;
  // One table for the list and the copy: a position in the list is an
  // index into it.
  StationSnapshot table = config.stations.Snapshot();
  int chosen = ChooseRecipient(*table, config.UsableCount(*table));
  if (chosen < 0) return;
  CopyToOutbox(ui.pickedFile, *table, chosen);
}

}  // namespace brenko
