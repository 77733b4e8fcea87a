// The file transfer of one call, as the scheduler drives it: the basic
// protocol of every station, or the extended one that two stations of this
// program agree on during the identification. Which one carries the call
// is chosen once, when the identification ends.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/held_file.h"

namespace brenko {

enum class Sent {
  Delivered,  // the far station has stored the whole file
  Refused,    // the far station refused it; the line is still up
  InUse,      // another program has it open for writing: nothing went
  BrokeOff,   // it could not be read or sent, or the line broke
};

struct SendResult {
  Sent outcome = Sent::BrokeOff;
  // The file as it was opened: a delivered file is deleted only while its
  // path still leads to just that.
  FileIdentity file{};
  // The file held from its first read until it is deleted or let go.
  std::unique_ptr<HeldFile> held;
};

enum class Received {
  Done,      // the sender had no more files
  Failed,    // the line broke, or stayed silent between files
  FellBack,  // the caller spoke the basic protocol after all (extended
             // transfer only): its first frame is FallbackFrame()
};

// The scheduler's choice of the file after the last one it named (true:
// `path` and `name` are set); once named, it is the next SendFile's.
using NextFile = std::function<bool(std::string& path, std::string& name)>;

class Transfer {
 public:
  virtual ~Transfer() = default;
  virtual SendResult SendFile(const char* path, const char* name) = 0;
  // A transfer that can send a file before the one in hand is answered
  // asks `next` for it (none: every file waits for the last one's answer);
  // the others never ask.
  virtual void LookAhead(NextFile /*next*/) {}
  // Tells the far station there are no more files; true once it has heard.
  virtual bool SendNoMore() = 0;
  // In a call both ways, starts storing the far station's files into
  // `inboxDir` while this side sends its own; ReceiveFiles takes the rest.
  // False in every other call.
  virtual bool ReceiveAlongside(const char* inboxDir) = 0;
  virtual Received ReceiveFiles(const char* inboxDir) = 0;
  // After Received::FellBack: the caller's first frame as it came.
  virtual const uint8_t* FallbackFrame() const { return nullptr; }
};

}  // namespace brenko
