// A Hayes modem on the call's byte stream: AT commands, dialing, the
// auto-answer and the hang-up. Every pause goes through the call's clock.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "link/call/call_context.h"
#include "link/call/call_setup.h"

namespace brenko {

enum ExpectMode { EXPECT_ECHO_OK = 1, EXPECT_ECHO = 2, EXPECT_OK = 3 };

// The longest a dial waits for a result text after the dial command.
inline constexpr uint32_t kDialResultLimitMs = 90'000;

class HayesModem final : public CallSetup {
 public:
  // `waiting`: set while a WaitForCall polls, cleared to call it off (from
  // another thread too); `portOpen`: no wait begins without a port.
  HayesModem(CallContext& call, std::atomic<bool>& waiting, const std::atomic<bool>& portOpen)
      : call_(call), waiting_(waiting), portOpen_(portOpen) {}

  bool Dial(const char* phone, int32_t attempts, bool toneDial) override;
  bool WaitForCall(CallNotice* window, int32_t rings) override;
  bool HangUp() override;
  // True after a Dial that gave way, untouched, to a caller ringing the
  // modem, until a WaitForCall takes that caller up.
  bool CallerWaiting() const { return handOver_.rings > 0 || !handOver_.connect.empty(); }

  int SendCommand(const char* text);
  bool SendAndExpect(const char* text, ExpectMode mode);
  int ReadModemLine(char* text);  // room for 255 bytes

 private:
  // What the armed modem said of a caller while a Dial took it over, for
  // the next WaitForCall to go on from.
  struct HandOver {
    int rings = 0;
    std::string connect;  // the caller's CONNECT line, when it came too
    bool armed = false;   // the modem picks the caller up by itself
  };

  bool DialOnce(const std::string& command, int& ringing, std::string& result);
  bool CallerRangArmedModem();
  bool CallerRang(const uint8_t* buf);
  bool HandOverRinging(const uint8_t* buf, int looked, bool armed);
  bool SetUpStep(const char* text);
  bool RetryPauseRang();
  void Connected(CallNotice* window, const char* reply);
  bool ArmStep(const std::string& command, int& rings);
  void AwaitInput(uint32_t ms);
  int ReadAnswerPoll(uint8_t* buf, const char* answerEcho);
  int Escape();
  bool EscapeAnswered();
  bool ExchangeAsItComes(const char* text);
  void DropDtr();
  int ReadPort(uint8_t* buf, int n);
  int WritePort(const void* data, int n);
  void DiscardStaleInput();

  CallContext& call_;
  std::atomic<bool>& waiting_;
  const std::atomic<bool>& portOpen_;
  // Set while WaitForCall runs, so that Dial on the other thread never
  // sends a command while the answer side is still talking to the modem.
  std::atomic<bool> inWaitForCall_{false};
  // Set while Dial runs: a WaitForCall that starts meanwhile leaves the
  // modem alone instead of re-arming `waiting` behind Dial's back.
  std::atomic<bool> dialing_{false};
  // The rings the last WaitForCall armed the auto-answer with (0: this
  // line answers no call), and whether the modem is armed still (no
  // command since): only an armed modem picks a caller up by itself.
  // These are touched only by whoever holds the modem, handed over through
  // the two flags above.
  int answerRings_ = 0;
  bool armed_ = false;
  HandOver handOver_;
};

}  // namespace brenko
