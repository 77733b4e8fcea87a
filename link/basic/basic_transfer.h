// The basic protocol's file transfer, which every station speaks: one file
// at a time in acknowledged blocks, the caller sending and the answerer
// storing, until the caller has no more.
#pragma once
#include "link/basic/frame_line.h"
#include "link/call/transfer.h"

namespace brenko {

class BasicTransfer final : public Transfer {
 public:
  explicit BasicTransfer(FrameLine& line) : line_(line) {}

  SendResult SendFile(const char* path, const char* name) override;
  bool SendNoMore() override;
  // One way only: the caller sends, the answerer receives.
  bool ReceiveAlongside(const char*) override { return false; }
  Received ReceiveFiles(const char* inboxDir) override { return ReceiveFiles(inboxDir, false); }
  // `frameHeld`: the caller's first frame is already in the frame buffer.
  Received ReceiveFiles(const char* inboxDir, bool frameHeld);

 private:
  FrameLine& line_;
};

}  // namespace brenko
