// Hanging up: the escape to command mode, ATH and ATZ; and DTR dropped when
// the modem does not take the escape, so that the call ends all the same.
#include <string>

#include "link/modem_link.h"

namespace brenko {

namespace {

// The modem answers the escape once its own guard after "+++" is over; data
// from the far station may still come before its OK.
constexpr uint32_t kEscapeReplyLimitMs = 2000;
// Long enough for any modem's DTR detection (S25 is a few hundredths of a
// second) and for a simulator that looks at its lines every 50 ms.
constexpr uint32_t kDtrLowMs = 500;

// Reads until what came in ends with the modem's OK (line ends dropped), or
// until the limit has passed.
bool EscapeAnswered(ModemLink& link) {
  const uint64_t start = link.clock().TickMs();
  std::string tail;
  uint8_t buf[256];
  while (link.port) {
    int got = link.port->Read(buf, int(sizeof buf));
    for (int i = 0; i < got; ++i)
      if (buf[i] != '\r' && buf[i] != '\n') tail += char(buf[i]);
    if (tail.size() > 2) tail.erase(0, tail.size() - 2);
    if (got > 0 && tail == "OK") return true;
    if (link.clock().TickMs() - start >= kEscapeReplyLimitMs) return false;
  }
  return false;
}

// AT&D2, every modem's factory setting (AT&F): DTR going low hangs up.
void DropDtr(ModemLink& link) {
  if (!link.port || !link.port->SetDtr(false)) return;
  link.clock().SleepMs(kDtrLowMs);
  link.port->SetDtr(true);
}

}  // namespace

bool ModemLink::HangUp() {
  SendCommand("+++");
  if (EscapeAnswered(*this) && SendAndExpect("ATH", EXPECT_ECHO_OK))
    return SendAndExpect("ATZ", EXPECT_ECHO_OK);
  // Still in the call, or unsure: what we would type next would go to the
  // far station as data.
  DropDtr(*this);
  return false;
}

}  // namespace brenko
