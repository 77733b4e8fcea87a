// A modem's reply as the commands compare it: the text of a read buffer
// without its line ends, and, where the auto-answer asks, without the
// lines that are no part of the reply.
#pragma once
#include <cstdint>

namespace brenko {

// The lines a reply is read without: those that are exactly "RING" (a call
// ringing, which the modem reports whenever it comes), counted in `rings`,
// and a line that is exactly `echo` when one is given.
struct LinesLeftOut {
  const char* echo;
  int& rings;
};

// The first `looked` bytes of a zero-filled read buffer, without any CR or
// LF, up to the first zero byte, and without the lines `leftOut` names
// when it is given. `out` has room for `looked` + 1 bytes.
int CleanReply(const uint8_t* buf, int looked, char* out, LinesLeftOut* leftOut = nullptr);

// The line's rate a reply beginning "CONNECT" tells, in bits per second
// ("CONNECT 33600", "CONNECT 31200/ARQ"); 0 when it tells none.
uint32_t ConnectRate(const char* reply);

}  // namespace brenko
