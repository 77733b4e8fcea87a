// The check timer's work: the outbox scan and the inbox check.
#pragma once

#include "config/records.h"

// Both halves of a check-timer tick.
void OnCheckTimer();
// Finds the next file to send; see the call thread for the forced use.
bool FindOutgoingFile(bool forced);
// True while (hour, minute) lies strictly inside the station's window.
bool InDialWindow(const StationRecord& station, int hour, int minute);
// True when some inbox holds a file; leaves its index in app.inboxStation.
bool InboxHasFiles();
