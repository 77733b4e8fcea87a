// An outbox file held for sending: opened only while no other program has it
// open for writing, and kept from its first read to its deletion, so that a
// delivered file is deleted only if nobody opened it for writing since.
#pragma once
#include <memory>

#include "platform/files.h"

namespace brenko {

class HeldFile {
 public:
  // Lets the file go: a writer waiting for it goes on.
  virtual ~HeldFile() = default;
  virtual FileHandle& file() = 0;
  // Whether the system tells us of writers of this file. Never false on
  // Windows; false on POSIX where no read lease can be had (a file another
  // user owns, a network share): there only the file's identity and times
  // tell that its writer is done.
  virtual bool watched() const = 0;
  // Deletes the file at `path` while it still leads to the held file as
  // `expected` describes it and nobody has opened it for writing since it
  // was held (Changed otherwise), then lets it go.
  virtual Removal DeleteDelivered(const char* path, const FileIdentity& expected) = 0;
};

enum class Hold {
  Held,
  InUse,   // another program has it open for writing, or one of ours holds it
  Failed,  // it cannot be opened for reading (gone, no right, a directory)
};

// Opens `path` for reading and holds it; `held` is set when Held. While it
// is held a writer is kept out (Windows) or, opening, breaks the hold at
// once and is noted (POSIX).
Hold HoldForSending(const char* path, std::unique_ptr<HeldFile>& held);

}  // namespace brenko
