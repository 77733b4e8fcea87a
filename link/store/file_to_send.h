// Opening a file to send, in either protocol: its name must fit a header,
// it must not be open for writing, and it stays held (its identity taken
// now) until the scheduler decides whether it may be deleted.
#pragma once

#include "link/call/call_context.h"
#include "link/call/transfer.h"
#include "platform/files.h"

namespace brenko {

// Holds the file in `result` (its identity and the hold) and returns the
// held file. Null, with the reason logged, when the file cannot go;
// `result.outcome` is then InUse when it may go later.
FileHandle* OpenFileToSend(CallContext& call, const char* path, const char* name, SendResult& result);

}  // namespace brenko
