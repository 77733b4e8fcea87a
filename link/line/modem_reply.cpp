/*
 * Boils a raw modem reply down to text that can be compared whole, and reads the line rate out of
 * a CONNECT text.
 */
#include "link/line/modem_reply.h"

#include <cstring>

namespace brenko {

namespace {

// Drops the line that began at `lineStart` from `out` when it is one to
// leave out; returns where the next line begins.
int EndLine(char* out, int len, int lineStart, LinesLeftOut& leftOut) {
  out[len] = 0;
  const char* line = out + lineStart;
  if (std::strcmp(line, "RING") == 0) {
    ++leftOut.rings;
    len = lineStart;
  } else if (leftOut.echo && std::strcmp(line, leftOut.echo) == 0) {
    len = lineStart;
  }
  out[len] = 0;
  return len;
}

}  // namespace

int CleanReply(const uint8_t* buf, int looked, char* out, LinesLeftOut* leftOut) {
  int len = 0, lineStart = 0;
  for (int i = 0; i < looked && buf[i] != 0; ++i) {
    // Kept lines run together: "ATZ\r\r\nOK\r\n" becomes "ATZOK".
    if (buf[i] != '\r' && buf[i] != '\n')
      out[len++] = char(buf[i]);
    else if (leftOut)
      lineStart = len = EndLine(out, len, lineStart, *leftOut);
  }
  // The last line may lack its line end; a closing "RING" is still counted and dropped.
  if (leftOut) len = EndLine(out, len, lineStart, *leftOut);
  out[len] = 0;
  return len;
}

uint32_t ConnectRate(const char* reply) {
  constexpr char kConnect[] = "CONNECT";
  if (std::strncmp(reply, kConnect, sizeof kConnect - 1) != 0) return 0;
  const char* p = reply + sizeof kConnect - 1;
  if (*p != ' ') return 0;
  while (*p == ' ') ++p;
  uint64_t rate = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    rate = rate * 10 + uint64_t(*p - '0');
    // Checked after each digit, so the 64-bit product never wraps, however long the digit run.
    if (rate > UINT32_MAX) return 0;
  }
  return uint32_t(rate);
}

}  // namespace brenko
