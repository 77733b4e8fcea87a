// One simulated Hayes modem: an explicit state machine fed with the bytes its
// program writes, and told by the exchange what happens on its phone line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/modemsim/at_command.h"
#include "tools/modemsim/modemsim.h"
#include "tools/modemsim/result_codes.h"
#include "tools/modemsim/sim_time.h"

namespace modemsim {

enum class ModemState {
  kCommand,        // on hook, reading AT commands
  kRinging,        // on hook, a call is ringing in; still reading commands
  kDialing,        // off hook, calling out, waiting for the far end
  kAnswering,      // off hook, picked up, carriers training
  kOnline,         // data passes
  kEscapeGuard,    // "+++" seen, waiting for the silence after it
  kOnlineCommand,  // reading AT commands while the call is held
};

const char* StateName(ModemState state);

// What a modem asks of its exchange.
class ModemHost {
 public:
  virtual ~ModemHost() = default;
  virtual void PlaceCall(size_t modem, const std::string& number, SimTime now) = 0;
  // Picks up the call ringing in; false when there is none.
  virtual bool AnswerCall(size_t modem, SimTime now) = 0;
  // The modem leaves its call, or gives up its dial: the far end is told.
  virtual void DropCall(size_t modem, SimTime now) = 0;
  virtual void SendData(size_t modem, std::string_view data, SimTime now) = 0;
  virtual void Note(size_t modem, const std::string& text) = 0;
};

class Modem {
 public:
  Modem(size_t index, const ModemSetup& setup, ModemHost& host);

  // The program's side of the pty.
  void Input(std::string_view bytes, SimTime now);
  void PortOpened();
  void PortClosed(SimTime now);
  bool PortOpen() const { return portOpen_; }
  // The program lowered or raised DTR with the port still open.
  void DtrDropped(SimTime now);
  void DtrRaised();

  // The escape guard is the modem's only timer.
  SimTime Deadline() const;
  void Tick(SimTime now);

  // Told by the exchange.
  void IncomingCall();
  bool Ring();  // true when the modem picks up on this ring
  void IncomingGone();
  void Answering();
  void RingingNotice();
  void Connected(const std::string& speed, SimTime now);
  void CallEnded(Result result);
  bool Deliver(std::string_view data);  // false: not online, data lost

  // Busy to a caller: in a call, dialing, ringing or taken off hook by ATH1.
  bool Engaged() const { return offHook_ || state_ != ModemState::kCommand; }
  ModemState State() const { return state_; }
  int Register(int n) const { return sreg_[n]; }
  const ModemSetup& Setup() const { return setup_; }
  size_t OutputBacklog() const { return output_.size(); }
  std::string TakeOutput();

 private:
  enum class Outcome { kContinue, kDone, kError, kStop };

  void SetState(ModemState next);
  void LoseDtr(SimTime now);
  void ResetProfile();
  void Emit(std::string_view bytes);
  void Report(Result result, const std::string& detail = "");
  void CommandByte(char c, SimTime now);
  void ExecuteLine(const std::string& typed, SimTime now);
  Outcome Execute(const AtCommand& command, SimTime now);
  Outcome Dial(const AtCommand& command, SimTime now);
  Outcome Answer(SimTime now);
  Outcome HangUp(const AtCommand& command, SimTime now);
  Outcome Reset(SimTime now);
  Outcome RegisterCommand(const AtCommand& command);
  Outcome ReturnOnline(SimTime now);
  void OnlineBytes(std::string_view bytes, SimTime now);
  SimTime Guard() const;

  size_t index_;
  ModemSetup setup_;
  ModemHost& host_;
  ModemState state_ = ModemState::kCommand;
  bool portOpen_ = false;
  bool dtrLow_ = false;
  bool echo_ = true, verbose_ = true, quiet_ = false;
  bool offHook_ = false;
  int dtrMode_ = 2;  // AT&D
  std::array<int, 256> sreg_{};
  std::string line_;
  bool overflow_ = false;
  std::string speed_;
  std::string output_;
  // Escape detection.
  int pluses_ = 0;
  SimTime lastDataAt_{}, lastPlusAt_{}, escapeAt_ = kNever;
};

}  // namespace modemsim
