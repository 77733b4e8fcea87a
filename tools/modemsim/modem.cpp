// The modem's state machine: command mode, the escape from data mode, and
// the reports a Hayes modem gives. Real-modem behaviour kept on purpose is
// noted where it happens.
#include "tools/modemsim/modem.h"

#include <cstdio>

namespace modemsim {
namespace {

constexpr size_t kMaxLine = 255;  // longer lines are answered ERROR, as on most modems

// Registers with a meaning here; the rest only hold what was stored.
enum : int {
  kAutoAnswerRings = 0,  // S0
  kRingCount = 1,        // S1
  kEscapeChar = 2,       // S2, '+'
  kCarriageReturn = 3,   // S3
  kLineFeed = 4,         // S4
  kBackspace = 5,        // S5
  kGuardTime = 12,       // S12, fiftieths of a second
};

std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 32 && c < 127 && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

const char* StateName(ModemState state) {
  switch (state) {
    case ModemState::kCommand: return "command";
    case ModemState::kRinging: return "ringing";
    case ModemState::kDialing: return "dialing";
    case ModemState::kAnswering: return "answering";
    case ModemState::kOnline: return "online";
    case ModemState::kEscapeGuard: return "escape guard";
    case ModemState::kOnlineCommand: return "online command";
  }
  return "?";
}

Modem::Modem(size_t index, const ModemSetup& setup, ModemHost& host)
    : index_(index), setup_(setup), host_(host) {
  ResetProfile();
}

// ATZ and AT&F both come back to the modem's configured profile, so a modem
// set up without echo or with numeric results stays that way across resets.
void Modem::ResetProfile() {
  echo_ = setup_.echo;
  verbose_ = setup_.verbose;
  quiet_ = false;
  offHook_ = false;
  dtrMode_ = 2;
  sreg_.fill(0);
  sreg_[kEscapeChar] = '+';
  sreg_[kCarriageReturn] = '\r';
  sreg_[kLineFeed] = '\n';
  sreg_[kBackspace] = 8;
  sreg_[6] = 2;    // wait for dial tone, s
  sreg_[7] = 50;   // wait for carrier, s (the exchange's own time-out applies)
  sreg_[8] = 2;    // comma pause, s
  sreg_[10] = 14;  // carrier loss delay, tenths
  sreg_[kGuardTime] = 50;
}

void Modem::SetState(ModemState next) {
  if (next == state_) return;
  host_.Note(index_, std::string("state ") + StateName(state_) + " -> " + StateName(next));
  state_ = next;
}

void Modem::Emit(std::string_view bytes) {
  // A closed port has nobody listening: what the modem says is lost, as on a
  // serial line with the terminal switched off.
  if (portOpen_) output_.append(bytes);
}

void Modem::Report(Result result, const std::string& detail) {
  std::string text = ResultText(result);
  if (!detail.empty() && verbose_) text += " " + detail;
  host_.Note(index_, "result " + (verbose_ ? text : std::to_string(static_cast<int>(result))) +
                         (quiet_ ? " (quiet)" : ""));
  if (quiet_) return;
  const char cr = static_cast<char>(sreg_[kCarriageReturn]);
  const char lf = static_cast<char>(sreg_[kLineFeed]);
  if (verbose_) {
    Emit(std::string{cr, lf} + text + std::string{cr, lf});
  } else {
    // Numeric results end with a carriage return alone.
    Emit(std::to_string(static_cast<int>(result)) + cr);
  }
}

std::string Modem::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

void Modem::PortOpened() {
  portOpen_ = true;
  dtrLow_ = false;
  host_.Note(index_, "port opened");
}

// The program closing its device is the modem losing DTR.
void Modem::PortClosed(SimTime now) {
  host_.Note(index_, "port closed");
  portOpen_ = false;
  output_.clear();
  LoseDtr(now);
}

void Modem::DtrDropped(SimTime now) {
  host_.Note(index_, "DTR dropped");
  dtrLow_ = true;
  LoseDtr(now);
}

void Modem::DtrRaised() {
  host_.Note(index_, "DTR raised");
  dtrLow_ = false;
}

// AT&D says what losing DTR does: &D0 nothing, &D1 the call is held in
// command mode, &D2 (the default) the call is dropped, &D3 dropped and the
// profile reloaded. A half-typed command is forgotten in every case.
void Modem::LoseDtr(SimTime now) {
  line_.clear();
  overflow_ = false;
  if (dtrMode_ == 0) return;
  const bool inCall = state_ == ModemState::kOnline || state_ == ModemState::kEscapeGuard ||
                      state_ == ModemState::kOnlineCommand;
  pluses_ = 0;
  escapeAt_ = kNever;
  if (dtrMode_ == 1 && inCall) {
    SetState(ModemState::kOnlineCommand);
    return;
  }
  // Ringing goes on: the line rings whether or not anyone listens.
  if (inCall || state_ == ModemState::kDialing || state_ == ModemState::kAnswering) {
    host_.DropCall(index_, now);
    SetState(ModemState::kCommand);
  }
  offHook_ = false;
  if (dtrMode_ == 3) ResetProfile();
}

void Modem::Input(std::string_view bytes, SimTime now) {
  while (!bytes.empty()) {
    switch (state_) {
      case ModemState::kCommand:
      case ModemState::kRinging:
      case ModemState::kOnlineCommand:
        CommandByte(bytes.front(), now);
        bytes.remove_prefix(1);
        break;
      case ModemState::kDialing:
      case ModemState::kAnswering:
        // Any key aborts a dial or an answer; the key itself is swallowed.
        // A line feed is let pass, since scripts end the dial command with
        // CR LF and mean no abort by it.
        if (bytes.front() == '\n') {
          bytes.remove_prefix(1);
          break;
        }
        host_.Note(index_, "aborted by a key");
        host_.DropCall(index_, now);
        SetState(ModemState::kCommand);
        Report(Result::kNoCarrier);
        bytes.remove_prefix(1);
        break;
      case ModemState::kOnline:
      case ModemState::kEscapeGuard:
        OnlineBytes(bytes, now);
        return;
    }
  }
}

void Modem::CommandByte(char c, SimTime now) {
  // Command-mode echo is of every byte as typed, line ends and junk included.
  if (echo_) Emit(std::string_view(&c, 1));
  if (c == static_cast<char>(sreg_[kCarriageReturn])) {
    std::string typed;
    typed.swap(line_);
    bool overflow = overflow_;
    overflow_ = false;
    if (overflow) {
      host_.Note(index_, "command line too long");
      Report(Result::kError);
      return;
    }
    ExecuteLine(typed, now);
  } else if (c == static_cast<char>(sreg_[kBackspace])) {
    if (!line_.empty()) line_.pop_back();
  } else if (c == '\n') {
    // The line feed after a carriage return belongs to no command.
  } else if (line_.size() >= kMaxLine) {
    overflow_ = true;
  } else {
    line_ += c;
  }
}

void Modem::ExecuteLine(const std::string& typed, SimTime now) {
  std::optional<std::string> body = CommandBody(typed);
  if (!body) {
    if (!typed.empty()) host_.Note(index_, "ignored \"" + Printable(typed) + "\"");
    return;  // no "AT": a modem says nothing
  }
  host_.Note(index_, "command \"AT" + Printable(*body) + "\"");
  std::optional<std::vector<AtCommand>> commands = ParseCommands(*body);
  if (!commands) {
    Report(Result::kError);
    return;
  }
  for (const AtCommand& command : *commands) {
    switch (Execute(command, now)) {
      case Outcome::kContinue: break;
      case Outcome::kDone: return;
      case Outcome::kError: Report(Result::kError); return;
      case Outcome::kStop: Report(Result::kOk); return;
    }
  }
  Report(Result::kOk);
}

Modem::Outcome Modem::Execute(const AtCommand& c, SimTime now) {
  const std::string& n = c.name;
  auto flag = [&](bool& target) {
    if (c.number > 1) return Outcome::kError;
    target = c.number == 1;
    return Outcome::kContinue;
  };
  if (n == "D") return Dial(c, now);
  if (n == "A") return Answer(now);
  if (n == "H") return HangUp(c, now);
  if (n == "Z") return Reset(now);
  if (n == "O") return ReturnOnline(now);
  if (n == "S") return RegisterCommand(c);
  if (n == "E") return flag(echo_);
  if (n == "V") return flag(verbose_);
  if (n == "Q") return flag(quiet_);
  if (n == "&D") {
    if (c.number > 3) return Outcome::kError;
    dtrMode_ = c.number < 0 ? 0 : c.number;
    return Outcome::kContinue;
  }
  if (n == "&F") {
    ResetProfile();
    return Outcome::kContinue;
  }
  if (n == "I") {
    Emit("\r\nmodemsim\r\n");
    return Outcome::kContinue;
  }
  // Speaker, result-set, protocol and line-signal settings are accepted so
  // that ordinary init strings work; they change nothing on this line.
  static const char* const kAccepted[] = {"L", "M", "X", "B", "W", "&C", "&K", "&W", "&V"};
  for (const char* accepted : kAccepted) {
    if (n == accepted) return Outcome::kContinue;
  }
  return Outcome::kError;
}

Modem::Outcome Modem::Dial(const AtCommand& c, SimTime now) {
  if (state_ != ModemState::kCommand) return Outcome::kError;
  std::optional<std::string> number = DialNumber(c.dial);
  if (!number) return Outcome::kError;
  offHook_ = false;
  SetState(ModemState::kDialing);
  host_.PlaceCall(index_, *number, now);
  return Outcome::kDone;  // the result comes from the line
}

Modem::Outcome Modem::Answer(SimTime now) {
  if (state_ == ModemState::kOnlineCommand) return Outcome::kError;
  if (state_ == ModemState::kRinging && host_.AnswerCall(index_, now)) return Outcome::kDone;
  // ATA on a silent line goes off hook, hears no carrier and says so.
  Report(Result::kNoCarrier);
  return Outcome::kDone;
}

Modem::Outcome Modem::HangUp(const AtCommand& c, SimTime now) {
  if (c.number > 1) return Outcome::kError;
  if (c.number == 1) {
    if (state_ != ModemState::kCommand) return Outcome::kError;
    offHook_ = true;  // engaged: callers get BUSY
    return Outcome::kContinue;
  }
  offHook_ = false;
  if (state_ == ModemState::kOnlineCommand) {
    host_.DropCall(index_, now);
    SetState(ModemState::kCommand);
  }
  return Outcome::kContinue;
}

// ATZ hangs up a held call, reloads the profile and ignores the rest of the line.
Modem::Outcome Modem::Reset(SimTime now) {
  if (state_ == ModemState::kOnlineCommand) {
    host_.DropCall(index_, now);
    SetState(ModemState::kCommand);
  }
  ResetProfile();
  return Outcome::kStop;
}

Modem::Outcome Modem::RegisterCommand(const AtCommand& c) {
  if (c.number > 255) return Outcome::kError;
  if (c.assign) {
    if (c.value > 255) return Outcome::kError;
    sreg_[c.number] = c.value;
    return Outcome::kContinue;
  }
  char text[16];
  if (verbose_) {
    std::snprintf(text, sizeof text, "\r\n%03d\r\n", sreg_[c.number]);
  } else {
    std::snprintf(text, sizeof text, "%03d\r", sreg_[c.number]);
  }
  Emit(text);
  return Outcome::kContinue;
}

Modem::Outcome Modem::ReturnOnline(SimTime now) {
  if (state_ != ModemState::kOnlineCommand) return Outcome::kError;
  Connected(speed_, now);
  return Outcome::kDone;
}

void Modem::IncomingCall() {
  sreg_[kRingCount] = 0;
  SetState(ModemState::kRinging);
}

bool Modem::Ring() {
  ++sreg_[kRingCount];
  Report(Result::kRing);
  // A modem whose program has closed the port (DTR low) does not pick up,
  // unless told by &D0 to pay DTR no attention.
  int rings = sreg_[kAutoAnswerRings];
  return ((portOpen_ && !dtrLow_) || dtrMode_ == 0) && !setup_.neverAnswer && rings > 0 && sreg_[kRingCount] >= rings;
}

void Modem::IncomingGone() {
  sreg_[kRingCount] = 0;
  if (state_ == ModemState::kRinging) SetState(ModemState::kCommand);
}

void Modem::Answering() { SetState(ModemState::kAnswering); }

void Modem::RingingNotice() { Report(Result::kRinging); }

void Modem::Connected(const std::string& speed, SimTime now) {
  speed_ = speed;
  pluses_ = 0;
  escapeAt_ = kNever;
  lastDataAt_ = now;  // the guard before "+++" counts from here
  SetState(ModemState::kOnline);
  Report(Result::kConnect, speed);
}

void Modem::CallEnded(Result result) {
  pluses_ = 0;
  escapeAt_ = kNever;
  SetState(ModemState::kCommand);
  Report(result);
}

bool Modem::Deliver(std::string_view data) {
  if (state_ != ModemState::kOnline && state_ != ModemState::kEscapeGuard) return false;
  Emit(data);
  return true;
}

// The guard is S12 fiftieths of a second; a little less is accepted, since a
// program that sleeps exactly one second may be seen a few milliseconds short.
SimTime Modem::Guard() const { return Ms(sreg_[kGuardTime] * 20) * 9 / 10; }

void Modem::OnlineBytes(std::string_view bytes, SimTime now) {
  // An escape character above 127 switches the escape off, as S2 does on a Hayes.
  const bool escapeOn = sreg_[kEscapeChar] < 128;
  const char escape = static_cast<char>(sreg_[kEscapeChar]);
  const SimTime between = Ms(sreg_[kGuardTime] * 20);
  for (char c : bytes) {
    if (state_ == ModemState::kEscapeGuard) {
      // Anything typed inside the guard after "+++" makes it plain data.
      SetState(ModemState::kOnline);
      escapeAt_ = kNever;
      pluses_ = 0;
    }
    if (escapeOn && c == escape) {
      bool counts = pluses_ == 0 ? now - lastDataAt_ >= Guard() : now - lastPlusAt_ < between;
      pluses_ = counts ? pluses_ + 1 : 0;
      lastPlusAt_ = now;
      if (pluses_ == 3) {
        pluses_ = 0;
        escapeAt_ = now + Guard();
        SetState(ModemState::kEscapeGuard);
      }
    } else {
      pluses_ = 0;
    }
    lastDataAt_ = now;
  }
  // Like a Hayes modem, the escape characters go out on the line too: the
  // modem cannot know they were meant for it until the guard is over.
  host_.SendData(index_, bytes, now);
}

SimTime Modem::Deadline() const { return state_ == ModemState::kEscapeGuard ? escapeAt_ : kNever; }

void Modem::Tick(SimTime now) {
  if (state_ == ModemState::kEscapeGuard && now >= escapeAt_) {
    escapeAt_ = kNever;
    SetState(ModemState::kOnlineCommand);
    Report(Result::kOk);
  }
}

}  // namespace modemsim
