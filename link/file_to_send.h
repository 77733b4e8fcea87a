// Opening a file to send, in either protocol: its name must fit a header,
// it must not be open for writing, and it stays held (its identity taken
// now) until the caller decides whether it may be deleted.
#pragma once

#include "platform/files.h"

namespace brenko {

class ModemLink;

// Clears the link's headerRefused and fileInUse, sets its sentFile and
// holds the file as its heldFile, whose file it returns. Null, with the
// reason logged, when the file cannot go (fileInUse: not now).
FileHandle* OpenFileToSend(ModemLink& link, const char* path, const char* name);

}  // namespace brenko
