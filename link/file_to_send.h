// Opening a file to send, in either protocol: its name must fit a header,
// and its identity (taken now) decides later whether it may be deleted.
#pragma once
#include <memory>

#include "platform/files.h"

namespace brenko {

class ModemLink;

// Clears the link's headerRefused and sets its sentFile. Null, with the
// reason logged, when the file cannot go.
std::unique_ptr<FileHandle> OpenFileToSend(ModemLink& link, const char* path, const char* name);

}  // namespace brenko
