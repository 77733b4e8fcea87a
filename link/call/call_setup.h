// How a call is set up and torn down on one kind of line: a Hayes modem on
// a serial port today. Once a call is up, its bytes go through the call's
// stream; the protocols above never see how it came about.
#pragma once
#include <cstdint>

#include "link/call/call_notice.h"

namespace brenko {

class CallSetup {
 public:
  virtual ~CallSetup() = default;
  // Calls `phone`, trying again up to `attempts` more times; true once
  // connected.
  virtual bool Dial(const char* phone, int32_t attempts, bool toneDial) = 0;
  // Waits for a caller (answered after `rings` rings) until one connects
  // or the wait is called off; `window` hears of the connection.
  virtual bool WaitForCall(CallNotice* window, int32_t rings) = 0;
  // Ends the call from this side; false when the line may still be up.
  virtual bool HangUp() = 0;
};

}  // namespace brenko
