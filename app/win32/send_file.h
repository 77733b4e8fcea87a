// "Отправить файл...": the user picks a file and a station; the file is
// copied into that station's outbox and sent by a later outbox scan.
#pragma once
#include <windows.h>

#include "config/configuration.h"

namespace brenko {

// The open-file dialog, then the recipient dialog, then the copy. The
// chosen file is proposed again at the next use.
void SendFileCommand(HWND window, const Configuration& config);
// Dialog 101 over the first `listed` stations of `table`: the chosen
// station's index, or -1 when the user cancelled. OK without a choice is
// the first station.
int ChooseRecipient(const StationList& table, int listed);
// Copies `file` into the outbox of station `index` of `table` under its
// bare name. Never overwrites a waiting file, never copies under a name
// cut short to fit, and a station without an outbox text has no outbox.
bool CopyToOutbox(const char* file, const StationList& table, int index);

}  // namespace brenko
