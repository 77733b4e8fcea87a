// "Отправить файл...": the user picks a file and a station; the file is
// copied into that station's outbox and sent by a later outbox scan.
#pragma once
#include <windows.h>

#include "config/station_table.h"

// The open-file dialog, then the recipient dialog, then the copy. The
// chosen file is proposed again at the next use.
void SendFileCommand(HWND window);
// Dialog 101: leaves the chosen station's index in app.recipientIndex, or
// -1 when the user cancelled. OK without a choice is the first station.
void ChooseRecipient(const StationSnapshot& table);
// Copies `file` into the outbox of station `index` of `table` under its
// bare name. Never overwrites a waiting file, never copies under a name
// cut short to fit, and a station without an outbox text has no outbox.
bool CopyToOutbox(const char* file, const StationList& table, int index);
