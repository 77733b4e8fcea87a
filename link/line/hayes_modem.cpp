#include "link/line/hayes_modem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "link/line/modem_reply.h"

namespace brenko {

namespace {

constexpr uint32_t kCommandPauseMs = 1000;  // command to reply, and around "+++"
constexpr uint32_t kDialPauseMs = 2000;     // before the first command of a dial
constexpr uint32_t kRetryPauseMs = 10000;   // after every failed try
constexpr uint32_t kAnswerPollMs = 1000;    // before each auto-answer read
constexpr int kLineRead = 255;              // replies: read 255, look at 254
constexpr int kLineLooked = 254;
constexpr int kAnswerRead = 100;            // auto-answer: read 100, look at 98
constexpr int kAnswerLooked = 98;
constexpr int kMaxRinging = 7;              // over a whole Dial
// From the ring a modem answers on (or our ATA) to its CONNECT: the pick-up
// and the modems' training, a few seconds; longer, the caller is gone.
constexpr uint32_t kPickUpLimitMs = 20000;

// The modem answers the escape once its own guard after "+++" is over (a
// second on every factory setting); data from the far station may still
// come before its OK. Counted from the "+++".
constexpr uint32_t kEscapeReplyLimitMs = 3000;
// The hang-up's ATH and ATZ: only our own modem sees them, so their replies
// are taken as they come; a modem that hangs up slowly still gets this.
constexpr uint32_t kHangUpReplyLimitMs = 5000;
// Long enough for any modem's DTR detection (S25 is a few hundredths of a
// second) and for a simulator that looks at its lines every 50 ms.
constexpr uint32_t kDtrLowMs = 500;

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Clears a flag when the scope ends, waking whoever waits on it.
struct FlagScope {
  std::atomic<bool>& flag;
  explicit FlagScope(std::atomic<bool>& f) : flag(f) { flag = true; }
  ~FlagScope() {
    flag = false;
    flag.notify_all();
  }
};

}  // namespace

int HayesModem::ReadPort(uint8_t* buf, int n) {
  SerialPort* port = call_.stream();
  if (!port) return 0;
  int got = port->Read(buf, n);
  return got > 0 ? got : 0;
}

// What came in before a command (a late result, or a modem that lost its
// carrier echoing the frames written to it) would be read as its reply.
void HayesModem::DiscardStaleInput() {
  if (SerialPort* port = call_.stream()) port->DiscardInput();
}

int HayesModem::WritePort(const void* data, int n) {
  SerialPort* port = call_.stream();
  if (!port) return 0;
  int done = port->Write(static_cast<const uint8_t*>(data), n);
  return done > 0 ? done : 0;
}

// One set-up command of the auto-answer, exchanged as SendAndExpect does
// with EXPECT_ECHO_OK, except that a call ringing meanwhile does not make
// the reply wrong: its ring notices are counted in `rings` instead.
bool HayesModem::ArmStep(const std::string& command, int& rings) {
  uint8_t buf[kLineRead + 1] = {};
  SendCommand(command.c_str());
  call_.clock().SleepMs(kCommandPauseMs);
  ReadPort(buf, kLineRead);
  char reply[kLineLooked + 1];
  LinesLeftOut leftOut{nullptr, rings};
  CleanReply(buf, kLineLooked, reply, &leftOut);
  return command + "OK" == reply;
}

// The escape needs a second of silence before it, counted from the last
// byte on the line: output still queued behind flow control would carry
// the pause and the "+++" along as data. The second after it is the
// modem's to count; nothing may be written in it.
int HayesModem::Escape() {
  if (SerialPort* port = call_.stream()) port->Flush();
  call_.clock().SleepMs(kCommandPauseMs);
  DiscardStaleInput();
  return WritePort("+++", 3);
}

int HayesModem::SendCommand(const char* text) {
  if (std::strcmp(text, "+++") == 0) {
    int n = Escape();
    call_.clock().SleepMs(kCommandPauseMs);
    return n;
  }
  std::string unit = text;
  unit += '\r';
  DiscardStaleInput();
  return WritePort(unit.data(), int(unit.size()));
}

// Reads until the reply, line ends dropped, is the command's echo and OK
// with its line ended; false as soon as it can no longer become that, or
// at the limit.
bool HayesModem::ExchangeAsItComes(const char* text) {
  SendCommand(text);
  const std::string expected = std::string(text) + "OK";
  const uint64_t start = call_.clock().TickMs();
  std::string reply;
  bool lineEnded = false;
  while (call_.stream()) {
    uint8_t buf[kLineRead];
    const int got = ReadPort(buf, kLineRead);
    for (int i = 0; i < got; ++i) {
      lineEnded = buf[i] == '\r' || buf[i] == '\n';
      if (!lineEnded) reply += char(buf[i]);
    }
    if (reply == expected && lineEnded) return true;
    if (expected.compare(0, reply.size(), reply) != 0) return false;
    if (call_.clock().TickMs() - start >= kHangUpReplyLimitMs) return false;
  }
  return false;
}

bool HayesModem::SendAndExpect(const char* text, ExpectMode mode) {
  uint8_t buf[kLineRead + 1] = {};
  SendCommand(text);
  call_.clock().SleepMs(kCommandPauseMs);
  ReadPort(buf, kLineRead);
  char reply[kLineLooked + 1];
  CleanReply(buf, kLineLooked, reply);

  std::string expected;
  if (mode == EXPECT_ECHO_OK || mode == EXPECT_ECHO) expected = text;
  if (mode == EXPECT_ECHO_OK || mode == EXPECT_OK) expected += "OK";
  return expected == reply;
}

int HayesModem::ReadModemLine(char* text) {
  // A modem ends every dial with a result text; a device that falls silent
  // instead must not hold the caller for ever.
  const uint64_t start = call_.clock().TickMs();
  uint8_t buf[kLineRead + 1];
  for (;;) {
    std::memset(buf, 0, sizeof buf);
    if (ReadPort(buf, kLineRead) > 0) break;
    if (!call_.stream() || call_.clock().TickMs() - start >= kDialResultLimitMs) {
      call_.LogLine("Модем не сообщил результат набора номера");
      text[0] = 0;
      return 0;
    }
  }
  return CleanReply(buf, kLineLooked, text);
}

// One try: reset, factory settings, the dial command, then the modem's
// replies until a connection or anything else. `ringing` counts over the
// whole Dial.
// `result` gets the modem's last reply when the try fails (empty when it
// gave none).
bool HayesModem::DialOnce(const std::string& command, int& ringing, std::string& result) {
  result.clear();
  if (!SetUpStep("ATZ") || !SetUpStep("AT&F")) return false;
  if (!SendAndExpect(command.c_str(), EXPECT_ECHO)) return false;
  char reply[kLineLooked + 1];
  for (;;) {
    ReadModemLine(reply);
    if (StartsWith(reply, "CONNECT")) {
      call_.SetConnectRate(ConnectRate(reply));
      call_.LogLine(reply);
      return true;
    }
    if (StartsWith(reply, "RINGING") && ringing < kMaxRinging) {
      ++ringing;
      continue;
    }
    result = reply;
    // Given up on while it still calls (its rings counted out, or no result
    // at all), the modem would go on calling, and the far one could pick up
    // a call that nobody here serves. Any character ends a dial.
    if (reply[0] == 0 || StartsWith(reply, "RINGING")) SendCommand("");
    return false;
  }
}

namespace {

// Why a try failed, in the log beside its retry: the modem's own words.
void LogDialFailure(CallContext& call, const std::string& result, int32_t attempt) {
  call.LogLine(("Ответ модема: " + (result.empty() ? std::string("нет ответа") : result)).c_str());
  if (LinkEvents* events = call.events()) events->DialAttemptFailed(result, attempt);
}

}  // namespace

// The answer side leaves the modem armed: a caller that rang it just as a
// dial took it over is being picked up (or will be at its next ring), and
// any command now would drop that caller, who may well be the station the
// dial is for. What came in is read as the answer reads it, up to the end
// of a CONNECT line, so that a caller's first bytes stay in the port.
bool HayesModem::CallerRangArmedModem() {
  if (!armed_) return false;
  uint8_t buf[kAnswerRead + 1] = {};
  ReadAnswerPoll(buf, nullptr);
  return HandOverRinging(buf, kAnswerLooked, true);
}

// Once the dial has typed a command the modem no longer answers by itself,
// and a caller that rings it then (a station dialling us as we dial it,
// which finds our modem free an instant before our dial command) would
// ring on, unanswered, through the try and its pause: on a line that
// answers calls, such a ring ends the dial, and the next WaitForCall
// answers the caller. One that hung up again is gone.
bool HayesModem::CallerRang(const uint8_t* buf) {
  return answerRings_ > 0 && HandOverRinging(buf, kLineLooked, false);
}

// What the first `looked` bytes of `buf` tell of a caller: one that rang
// and has not hung up again (or, on the `armed` modem, has connected) is
// handed over to the next WaitForCall.
bool HayesModem::HandOverRinging(const uint8_t* buf, int looked, bool armed) {
  char reply[kLineLooked + 1];
  int rings = 0;
  LinesLeftOut leftOut{nullptr, rings};
  CleanReply(buf, looked, reply, &leftOut);
  if (armed && StartsWith(reply, "CONNECT"))
    handOver_ = {rings, reply, true};
  else if (rings > 0 && !std::strstr(reply, "NO CARRIER"))
    handOver_ = {rings, "", armed};
  return CallerWaiting();
}

// A set-up command of the dial, as SendAndExpect with EXPECT_ECHO_OK, that
// also hears a caller ringing meanwhile.
bool HayesModem::SetUpStep(const char* text) {
  uint8_t buf[kLineRead + 1] = {};
  SendCommand(text);
  call_.clock().SleepMs(kCommandPauseMs);
  ReadPort(buf, kLineRead);
  if (CallerRang(buf)) return false;
  char reply[kLineLooked + 1];
  CleanReply(buf, kLineLooked, reply);
  return std::string(text) + "OK" == reply;
}

// The pause after a failed try, ended by a caller that rings meanwhile.
bool HayesModem::RetryPauseRang() {
  const uint64_t end = call_.clock().TickMs() + kRetryPauseMs;
  for (uint64_t now; (now = call_.clock().TickMs()) < end;) {
    AwaitInput(uint32_t(std::min<uint64_t>(end - now, kAnswerPollMs)));
    uint8_t buf[kLineRead + 1] = {};
    if (ReadPort(buf, kLineRead) > 0 && CallerRang(buf)) return true;
  }
  return false;
}

bool HayesModem::Dial(const char* phone, int32_t attempts, bool toneDial) {
  FlagScope dialing(dialing_);
  waiting_ = false;  // ends a WaitForCall polling on the other thread
  std::string command = toneDial ? "ATDT" : "ATDP";
  command += phone;
  int32_t tries = 0;
  int ringing = 0;

  call_.clock().SleepMs(kDialPauseMs);
  // A WaitForCall still sending its set-up commands keeps the port until
  // it has returned; only then is the modem ours.
  while (inWaitForCall_.load()) inWaitForCall_.wait(true);
  if (CallerWaiting() || CallerRangArmedModem()) return false;
  armed_ = false;

  std::string result;
  for (;;) {
    if (DialOnce(command, ringing, result)) return true;
    if (CallerWaiting()) return false;
    ++tries;
    LogDialFailure(call_, result, tries);
    if (RetryPauseRang()) return false;
    call_.LogLine("Повторная попытка");
    if (!(tries <= attempts)) return false;
  }
}

// One poll's pause, over as soon as the modem has said something.
void HayesModem::AwaitInput(uint32_t ms) {
  SerialPort* port = call_.stream();
  if (!port || !port->PauseForInput(int(ms))) call_.clock().SleepMs(ms);
}

namespace {

bool StartsWithConnect(const uint8_t* buf, const char* answerEcho) {
  char reply[kAnswerLooked + 1];
  int rings = 0;
  LinesLeftOut leftOut{answerEcho, rings};
  CleanReply(buf, kAnswerLooked, reply, &leftOut);
  return StartsWith(reply, "CONNECT");
}

}  // namespace

// One poll's read of up to 100 bytes, a byte at a time so that it ends
// with the line feed of a CONNECT (after AT&F every result line ends in
// CR LF): a caller that sends right behind its own CONNECT finds its first
// bytes still in the port for the identification.
int HayesModem::ReadAnswerPoll(uint8_t* buf, const char* answerEcho) {
  int got = 0;
  while (got < kAnswerRead && ReadPort(buf + got, 1) == 1)
    if (buf[got++] == '\n' && StartsWithConnect(buf, answerEcho)) break;
  return got;
}

void HayesModem::Connected(CallNotice* window, const char* reply) {
  if (window) window->CallerConnected();
  waiting_ = false;
  call_.SetConnectRate(ConnectRate(reply));
  call_.LogLine(reply);
}

bool HayesModem::WaitForCall(CallNotice* window, int32_t rings) {
  char setRings[24];
  std::snprintf(setRings, sizeof setRings, "ATS0=%d", int(rings));
  if (!portOpen_) return false;

  FlagScope inside(inWaitForCall_);
  waiting_ = true;
  if (dialing_.load()) {
    // A Dial has begun (it may have cleared `waiting` before we set it).
    waiting_ = false;
    return false;
  }
  // A caller a Dial gave way to. Given way before its first command, the
  // modem is armed still and picks the caller up by itself (it may have
  // connected already); after it, the modem is not armed: the caller is
  // answered at once, and once that caller is gone the wait ends, so that
  // the next one arms the modem again.
  const HandOver handed = std::exchange(handOver_, HandOver{});
  if (!handed.connect.empty()) {
    Connected(window, handed.connect.c_str());
    return true;
  }
  const bool pickUpHanded = handed.rings > 0 && handed.armed;
  const bool answerHanded = handed.rings > 0 && !handed.armed && rings > 0;
  const char* answerEcho = nullptr;
  int ringsHeard = handed.rings;
  if (answerHanded) {
    SendCommand("ATA");
    answerEcho = "ATA";
  } else if (!pickUpHanded) {
    // A call may ring while the modem is being reset and armed (one that
    // follows the last call closely does): its rings are no fault of the
    // modem's replies.
    int ringsWhileReset = 0, ringsWhileArmed = 0;
    armed_ = false;
    answerRings_ = 0;
    if (!ArmStep("ATZ", ringsWhileReset) || !ArmStep("AT&F", ringsWhileReset) ||
        !ArmStep(setRings, ringsWhileArmed))
      return false;
    answerRings_ = rings;
    armed_ = rings > 0;
    // The reset cleared the modem's ring count, so a call that rang only
    // before "ATS0=" took effect would have to ring the full count again,
    // and its caller may give up first: answer it now. A call that rang
    // after it is the modem's own to pick up; a command then would abort a
    // pick-up already under way. With no rings set, nothing is answered.
    if (rings > 0 && ringsWhileReset > 0 && ringsWhileArmed == 0 && waiting_.load()) {
      SendCommand("ATA");
      answerEcho = "ATA";
    }
    ringsHeard = ringsWhileArmed;
  }

  // Once the modem has heard the rings it answers on (or taken our ATA) it
  // is picking up, and its CONNECT follows unless the caller hangs up. A
  // Dial that asks for the modem meanwhile waits for that caller to be
  // served: given the modem now, the dial's commands would reach the
  // connected caller as data, and the caller, served by nobody, would wait
  // out its identification.
  bool pickingUp = answerEcho != nullptr || (pickUpHanded && handed.rings >= rings);
  uint64_t pickUpFrom = call_.clock().TickMs();
  const auto wanted = [&] {
    return (waiting_.load() && !answerHanded) || (pickingUp && call_.clock().TickMs() - pickUpFrom < kPickUpLimitMs);
  };
  for (;;) {
    uint8_t buf[kAnswerRead + 1] = {};
    int got;
    do {
      AwaitInput(kAnswerPollMs);
      got = ReadAnswerPoll(buf, answerEcho);
    } while (got == 0 && wanted());
    char reply[kAnswerLooked + 1];
    int ringsPolled = 0;  // the modem answers them by itself
    LinesLeftOut leftOut{answerEcho, ringsPolled};
    CleanReply(buf, kAnswerLooked, reply, &leftOut);
    if (StartsWith(reply, "CONNECT")) {
      Connected(window, reply);
      return true;
    }
    if (std::strstr(reinterpret_cast<const char*>(buf), "NO CARRIER")) {
      pickingUp = false;  // the caller hung up first
      ringsHeard = 0;
    } else if (ringsPolled > 0 && !pickingUp && rings > 0 && (ringsHeard += ringsPolled) >= rings) {
      pickingUp = true;
      pickUpFrom = call_.clock().TickMs();
    }
    if (!wanted()) return false;
  }
}

// Hanging up: the escape to command mode, ATH and ATZ; and DTR dropped when
// the modem does not take the escape, so that the call ends all the same.
// Reads until what came in ends with the modem's OK, or with its NO CARRIER
// (the far station hung up first: the modem is back in command mode), line
// ends dropped; or until the limit (from the "+++") has passed.
bool HayesModem::EscapeAnswered() {
  static const std::string kOk = "OK", kNoCarrier = "NO CARRIER";
  const auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  const uint64_t start = call_.clock().TickMs();
  std::string tail;
  uint8_t buf[256];
  while (SerialPort* port = call_.stream()) {
    int got = port->Read(buf, int(sizeof buf));
    for (int i = 0; i < got; ++i)
      if (buf[i] != '\r' && buf[i] != '\n') tail += char(buf[i]);
    if (tail.size() > kNoCarrier.size()) tail.erase(0, tail.size() - kNoCarrier.size());
    if (got > 0 && (endsWith(tail, kOk) || endsWith(tail, kNoCarrier))) return true;
    if (call_.clock().TickMs() - start >= kEscapeReplyLimitMs) return false;
  }
  return false;
}

// AT&D2, every modem's factory setting (AT&F): DTR going low hangs up.
void HayesModem::DropDtr() {
  SerialPort* port = call_.stream();
  if (!port || !port->SetDtr(false)) return;
  call_.clock().SleepMs(kDtrLowMs);
  port->SetDtr(true);
}

// The end of the call is agreed by then: past the escape's guard second
// every wait ends with the modem's reply.
bool HayesModem::HangUp() {
  Escape();
  if (EscapeAnswered() && ExchangeAsItComes("ATH")) return ExchangeAsItComes("ATZ");
  // Still in the call, or unsure: what we would type next would go to the
  // far station as data.
  DropDtr();
  return false;
}

}  // namespace brenko
