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

  int SendCommand(const char* text);
  bool SendAndExpect(const char* text, ExpectMode mode);
  int ReadModemLine(char* text);  // room for 255 bytes

 private:
  bool DialOnce(const std::string& command, int& ringing, std::string& result);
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
};

}  // namespace brenko
