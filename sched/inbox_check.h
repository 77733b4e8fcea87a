// The inbox check: does any station's inbox hold a file?
#pragma once

// True when some inbox holds a file (directories do not count; hidden and
// read-only files do); leaves that station's index in app.inboxStation,
// or the station count there when no inbox does. A station with an empty
// inbox text has no inbox.
bool InboxHasFiles();
