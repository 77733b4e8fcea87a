// What one call hands to the pieces that carry it: the byte stream, the
// clock, the log, who hears of progress, and the lock a received block is
// stored under. The link owns the one of its line; the extended transfer
// and the outbox and inbox files see nothing else of it.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/call/transfer_progress.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace brenko {

class CallContext {
 public:
  virtual ~CallContext() = default;
  // The call's bytes both ways; none once the device has gone.
  virtual SerialPort* stream() = 0;
  virtual Clock& clock() = 0;
  virtual void LogLine(const char* text) = 0;
  // Told after every block sent or received (none: nobody asks).
  virtual LinkEvents* events() = 0;
  // Held while a received block or file is being written to disk.
  virtual std::mutex& storing() = 0;
  // Set under storing() while a file is being received: makes that file
  // safe when the program stops between two blocks (none: nothing to do).
  virtual void SetOnStop(std::function<void()> secure) = 0;
  // Ends the connection from this side.
  virtual void HangUp() = 0;
  // The line's rate in bits per second as the modem told it with this
  // call's CONNECT; 0 when it told none (a CONNECT alone, a numeric
  // result, a line that is no modem's).
  virtual uint32_t connectRate() = 0;
  virtual void SetConnectRate(uint32_t bitsPerSecond) = 0;
};

}  // namespace brenko
