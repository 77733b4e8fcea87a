// The outbox scan: which station to call, and which of its files to send.
#pragma once

#include <string>

#include "config/records.h"

// Unforced (the check timer): only while the line is free and the pause
// after a call is over, visits the stations in table order and takes the
// first one inside its dialing window whose outbox holds a file; the table
// it used is kept in app.callTable, the station in app.callStation.
// Forced (the call thread): one look into the outbox of app.callStation in
// app.callTable, whatever the time. True when app.outgoingPath and
// app.outgoingName name the file to send.
bool FindOutgoingFile(bool forced);

enum class OutboxLook {
  FileFound,      // `path` and `name` are set
  NothingToSend,  // listed: no file, or none that can be sent
  LookAgain,      // listed: only files still being written or refused as
                  // they are now; either can change with no change notice
  NotListed,      // no outbox (an empty text), or it cannot be listed
};

// The first file of `outboxDir` that can be sent, as its full path and bare
// name. Passed over: files no call can deliver (logged once a run) and files
// refused by the far station as they are now.
OutboxLook FirstOutgoingFile(const char* outboxDir, std::string& path, std::string& name);

// The far station refused the file at `path`: it is passed over until it
// changes.
void RememberRefused(const char* path);
