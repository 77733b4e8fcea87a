// Modem commands: opening the port, AT exchanges, dialing, auto-answer and
// hang-up. Every pause goes through the link's clock.
#include <cstdio>
#include <cstring>
#include <string>

#include "link/modem_link.h"
#include "link/serial_params.h"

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

// The first `looked` bytes of a zero-filled read buffer, without any CR or
// LF, up to the first zero byte. `out` has room for `looked` + 1 bytes.
int CleanReply(const uint8_t* buf, int looked, char* out) {
  int len = 0;
  for (int i = 0; i < looked && buf[i] != 0; ++i)
    if (buf[i] != '\r' && buf[i] != '\n') out[len++] = char(buf[i]);
  out[len] = 0;
  return len;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int ReadPort(ModemLink& link, uint8_t* buf, int n) {
  if (!link.port) return 0;
  int got = link.port->Read(buf, n);
  return got > 0 ? got : 0;
}

// What came in before a command (a late result, or a modem that lost its
// carrier echoing the frames written to it) would be read as its reply.
void DiscardStaleInput(ModemLink& link) {
  if (link.port) link.port->DiscardInput();
}

int WritePort(ModemLink& link, const void* data, int n) {
  if (!link.port) return 0;
  int done = link.port->Write(static_cast<const uint8_t*>(data), n);
  return done > 0 ? done : 0;
}

// As CleanReply, but the lines that are exactly "RING" (a call ringing,
// which the modem reports whenever it comes) are left out and counted in
// `rings`, and so is a line that is exactly `echo` when one is given. With
// no such line the text is CleanReply's.
int CleanReplyWithoutRings(const uint8_t* buf, int looked, const char* echo, char* out, int& rings) {
  int len = 0, lineStart = 0;
  auto endLine = [&] {
    out[len] = 0;
    const char* line = out + lineStart;
    if (std::strcmp(line, "RING") == 0) {
      ++rings;
      len = lineStart;
    } else if (echo && std::strcmp(line, echo) == 0) {
      len = lineStart;
    }
    out[len] = 0;
    lineStart = len;
  };
  for (int i = 0; i < looked && buf[i] != 0; ++i) {
    if (buf[i] == '\r' || buf[i] == '\n') {
      endLine();
    } else {
      out[len++] = char(buf[i]);
    }
  }
  endLine();
  return len;
}

// One set-up command of the auto-answer, exchanged as SendAndExpect does
// with EXPECT_ECHO_OK, except that a call ringing meanwhile does not make
// the reply wrong: its ring notices are counted in `rings` instead.
bool ArmStep(ModemLink& link, const std::string& command, int& rings) {
  uint8_t buf[kLineRead + 1] = {};
  link.SendCommand(command.c_str());
  link.clock().SleepMs(kCommandPauseMs);
  ReadPort(link, buf, kLineRead);
  char reply[kLineLooked + 1];
  CleanReplyWithoutRings(buf, kLineLooked, nullptr, reply, rings);
  return command + "OK" == reply;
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

bool ModemLink::OpenPort(const char* portName, const uint8_t* commConfig) {
  std::unique_ptr<SerialPort> device = OpenSerialDevice(portName, programDir_, &portTrouble);
  if (!device) {
    portOpen = false;
    return false;
  }
  portTrouble.clear();
  device->Configure(SerialParamsFromCommConfig(commConfig));
  timeouts = device->GetTimeouts();
  timeouts.readInterval = 50;
  timeouts.readTotalMultiplier = 1;
  timeouts.readTotalConstant = 50;
  timeouts.writeTotalMultiplier = 1;
  timeouts.writeTotalConstant = 50;
  device->SetTimeouts(timeouts);
  device->Flush();
  AttachPort(std::move(device));
  return true;
}

int ModemLink::SendCommand(const char* text) {
  if (std::strcmp(text, "+++") == 0) {
    // The escape needs a second of silence on both sides of it, counted
    // from the last byte on the line: output still queued behind flow
    // control would carry the pause and the "+++" along as data.
    if (port) port->Flush();
    clock_.SleepMs(kCommandPauseMs);
    DiscardStaleInput(*this);
    int n = WritePort(*this, "+++", 3);
    clock_.SleepMs(kCommandPauseMs);
    return n;
  }
  std::string unit = text;
  unit += '\r';
  DiscardStaleInput(*this);
  return WritePort(*this, unit.data(), int(unit.size()));
}

bool ModemLink::SendAndExpect(const char* text, ExpectMode mode) {
  uint8_t buf[kLineRead + 1] = {};
  SendCommand(text);
  clock_.SleepMs(kCommandPauseMs);
  ReadPort(*this, buf, kLineRead);
  char reply[kLineLooked + 1];
  CleanReply(buf, kLineLooked, reply);

  std::string expected;
  if (mode == EXPECT_ECHO_OK || mode == EXPECT_ECHO) expected = text;
  if (mode == EXPECT_ECHO_OK || mode == EXPECT_OK) expected += "OK";
  return expected == reply;
}

int ModemLink::ReadModemLine(char* text) {
  // A modem ends every dial with a result text; a device that falls silent
  // instead must not hold the caller for ever.
  const uint64_t start = clock_.TickMs();
  uint8_t buf[kLineRead + 1];
  for (;;) {
    std::memset(buf, 0, sizeof buf);
    if (ReadPort(*this, buf, kLineRead) > 0) break;
    if (!port || clock_.TickMs() - start >= kDialResultLimitMs) {
      LogLine("Модем не сообщил результат набора номера");
      text[0] = 0;
      return 0;
    }
  }
  return CleanReply(buf, kLineLooked, text);
}

namespace {

// One try: reset, factory settings, the dial command, then the modem's
// replies until a connection or anything else. `ringing` counts over the
// whole Dial.
// `result` gets the modem's last reply when the try fails (empty when it
// gave none).
bool DialOnce(ModemLink& link, const std::string& command, int& ringing, std::string& result) {
  result.clear();
  if (!link.SendAndExpect("ATZ", EXPECT_ECHO_OK)) return false;
  if (!link.SendAndExpect("AT&F", EXPECT_ECHO_OK)) return false;
  if (!link.SendAndExpect(command.c_str(), EXPECT_ECHO)) return false;
  char reply[kLineLooked + 1];
  for (;;) {
    link.ReadModemLine(reply);
    if (StartsWith(reply, "CONNECT")) {
      link.LogLine(reply);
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
    if (reply[0] == 0 || StartsWith(reply, "RINGING")) link.SendCommand("");
    return false;
  }
}

// Why a try failed, in the log beside its retry: the modem's own words.
void LogDialFailure(ModemLink& link, const std::string& result, int32_t attempt) {
  link.LogLine(("Ответ модема: " + (result.empty() ? std::string("нет ответа") : result)).c_str());
  if (link.events) link.events->DialAttemptFailed(result, attempt);
}

}  // namespace

bool ModemLink::Dial(const char* phone, int32_t attempts, bool toneDial) {
  FlagScope dialing(dialing_);
  waiting = false;  // ends a WaitForCall polling on the other thread
  std::string command = toneDial ? "ATDT" : "ATDP";
  command += phone;
  int32_t tries = 0;
  int ringing = 0;

  clock_.SleepMs(kDialPauseMs);
  // A WaitForCall still sending its set-up commands keeps the port until
  // it has returned; only then is the modem ours.
  while (inWaitForCall_.load()) inWaitForCall_.wait(true);

  std::string result;
  for (;;) {
    if (DialOnce(*this, command, ringing, result)) return true;
    ++tries;
    LogDialFailure(*this, result, tries);
    clock_.SleepMs(kRetryPauseMs);
    LogLine("Повторная попытка");
    if (!(tries <= attempts)) return false;
  }
}

bool ModemLink::WaitForCall(CallNotice* window, int32_t rings) {
  char setRings[24];
  std::snprintf(setRings, sizeof setRings, "ATS0=%d", int(rings));
  if (!portOpen) return false;

  FlagScope inside(inWaitForCall_);
  waiting = true;
  if (dialing_.load()) {
    // A Dial has begun (it may have cleared `waiting` before we set it).
    waiting = false;
    return false;
  }
  // A call may ring while the modem is being reset and armed (one that
  // follows the last call closely does): its rings are no fault of the
  // modem's replies.
  int ringsWhileReset = 0, ringsWhileArmed = 0;
  if (!ArmStep(*this, "ATZ", ringsWhileReset) || !ArmStep(*this, "AT&F", ringsWhileReset) ||
      !ArmStep(*this, setRings, ringsWhileArmed))
    return false;
  // The reset cleared the modem's ring count, so a call that rang only
  // before "ATS0=" took effect would have to ring the full count again,
  // and its caller may give up first: answer it now. A call that rang
  // after it is the modem's own to pick up; a command then would abort a
  // pick-up already under way. With no rings set, nothing is answered.
  const char* answerEcho = nullptr;
  if (rings > 0 && ringsWhileReset > 0 && ringsWhileArmed == 0 && waiting.load()) {
    SendCommand("ATA");
    answerEcho = "ATA";
  }

  for (;;) {
    uint8_t buf[kAnswerRead + 1] = {};
    int got;
    do {
      clock_.SleepMs(kAnswerPollMs);
      got = ReadPort(*this, buf, kAnswerRead);
    } while (got == 0 && waiting.load());
    char reply[kAnswerLooked + 1];
    int ringsPolled = 0;  // the modem answers them by itself
    CleanReplyWithoutRings(buf, kAnswerLooked, answerEcho, reply, ringsPolled);
    if (StartsWith(reply, "CONNECT")) {
      if (window) window->CallerConnected();
      waiting = false;
      LogLine(reply);
      return true;
    }
    if (!waiting.load()) return false;
  }
}

}  // namespace brenko
