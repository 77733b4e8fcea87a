// Who hears that a caller has connected: the shell's window waits on it
// before the answer thread goes on to identify the caller.
#pragma once

namespace brenko {

class CallNotice {
 public:
  virtual ~CallNotice() = default;
  // Returns once the listener has taken note.
  virtual void CallerConnected() = 0;
};

}  // namespace brenko
