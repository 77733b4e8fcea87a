// What the basic protocol needs of the line it runs on: the frame and
// acknowledgement buffers, and the specified operations that seal, check,
// write and read them (each of which a test, or the link's own subclass,
// may replace), with the call's context.
#pragma once
#include <cstdint>

#include "link/call/call_context.h"
#include "link/call/frames.h"

namespace brenko {

class FrameLine : public CallContext {
 public:
  virtual LinkFrame& frame() = 0;
  virtual AckFrame& ack() = 0;
  // Writes the frame buffer as it stands; false when the line took less.
  virtual bool WriteFrame() = 0;
  // Reads exactly `count` bytes within `patience` tries of the port.
  virtual bool ReadExact(uint8_t* dst, int count, int patience) = 0;
  // Whether the last ReadExact stopped at the local modem's "NO CARRIER".
  virtual bool CarrierLost() = 0;
  virtual bool SealFrame(LinkFrame& f) = 0;
  virtual bool CheckFrame(LinkFrame& f) = 0;
  virtual bool SealAck(AckFrame& a) = 0;
  virtual bool CheckAck(const AckFrame& a) = 0;
};

}  // namespace brenko
