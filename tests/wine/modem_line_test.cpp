// The modem link over the Win32 serial port, through modemsim: one link
// dials on COM3, a second link answers on COM4, bytes sent right behind the
// caller's CONNECT cross the connection and the caller hangs up.
// scripts/wine-run maps both ports to modemsim's modems when the Linux
// build is there.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "sched/front_end.h"
#include "link/modem_link.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

class RecordingFrontEnd : public FrontEnd {
 public:
  void StatusChanged(const char*, const char*) override {}
  void CallerConnected() override { ++connected; }
  void ErrorBox(const char*, const char*, bool) override {}
  std::atomic<int> connected{0};
};

// The answering link's port, watched for the moment its modem is armed: the
// OK that follows the auto-answer command. A call placed before then rings
// into the set-up (and, on a loaded machine, may outlast its caller).
class ArmWatch : public SerialPort {
 public:
  explicit ArmWatch(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}
  std::atomic<bool> armed{false};

  void Configure(const SerialParams& params) override { inner_->Configure(params); }
  CommTimeouts GetTimeouts() override { return inner_->GetTimeouts(); }
  void SetTimeouts(const CommTimeouts& t) override { inner_->SetTimeouts(t); }
  int Read(uint8_t* buf, int n) override {
    int got = inner_->Read(buf, n);
    if (got > 0 && arming_) {
      reply_.append(reinterpret_cast<char*>(buf), size_t(got));
      if (reply_.find("OK") != std::string::npos) armed = true;
    }
    return got;
  }
  int Write(const uint8_t* data, int n) override {
    arming_ = std::string(reinterpret_cast<const char*>(data), size_t(n)).rfind("ATS0=", 0) == 0;
    reply_.clear();
    return inner_->Write(data, n);
  }
  bool Flush() override { return inner_->Flush(); }
  void DiscardInput() override { inner_->DiscardInput(); }
  bool PauseForInput(int ms) override { return inner_->PauseForInput(ms); }

 private:
  std::unique_ptr<SerialPort> inner_;
  bool arming_ = false;  // the answering thread's own
  std::string reply_;
};

// Reads from `link`'s port until `expected` has arrived or time is up.
std::string ReadUntil(ModemLink& link, const std::string& expected) {
  std::string got;
  wine_test::WaitFor([&] {
    uint8_t buf[64];
    int n = link.port->Read(buf, sizeof buf);
    got.append(reinterpret_cast<char*>(buf), n);
    return got.find(expected) != std::string::npos;
  }, 30000);
  return got;
}

TEST(ModemLineUnderWine, DialAnswerExchangeAndHangUp) {
  const char* modems = std::getenv("BRENKO_WINE_MODEMS");
  if (!modems || std::strcmp(modems, "COM3=5553 COM4=5554") != 0)
    GTEST_SKIP() << "no modemsim line: build the linux preset first";

  const uint8_t defaults[52] = {};  // a port never configured: 57600 8N1
  ModemLink caller, answerer;
  ASSERT_TRUE(caller.OpenPort("COM3", defaults));
  ASSERT_TRUE(answerer.OpenPort("COM4", defaults));
  auto watched = std::make_unique<ArmWatch>(std::move(answerer.port));
  ArmWatch& arm = *watched;
  answerer.AttachPort(std::move(watched));

  RecordingFrontEnd window;
  std::atomic<int> answered{-1};
  std::thread answer([&] { answered = answerer.WaitForCall(&window, 1) ? 1 : 0; });

  bool armed = wine_test::WaitFor([&] { return arm.armed.load() || answered != -1; }, 120000);
  bool dialed = armed && arm.armed && caller.Dial("5554", 0, 1);
  // Sent at once after the caller's CONNECT, as a caller of ours does to a
  // station of ours: the answerer keeps what follows its own CONNECT.
  const uint8_t hello[] = "\x01\xFFПривет\r\n";
  if (dialed) {
    EXPECT_EQ(caller.port->Write(hello, sizeof hello - 1), int(sizeof hello - 1));
  }
  // Let the answer side see its CONNECT before judging either side.
  bool ended = wine_test::WaitFor([&] { return answered != -1; }, 60000);
  if (!ended) answerer.waiting = 0;  // ends the wait at its next poll
  answer.join();
  ASSERT_TRUE(arm.armed) << "the answering modem was never armed";
  ASSERT_TRUE(dialed);
  ASSERT_TRUE(ended);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(window.connected, 1);

  EXPECT_NE(ReadUntil(answerer, "Привет\r\n").find(reinterpret_cast<const char*>(hello)),
            std::string::npos);

  EXPECT_TRUE(caller.HangUp());
  // The answering modem loses its carrier.
  EXPECT_NE(ReadUntil(answerer, "NO CARRIER").find("NO CARRIER"), std::string::npos);
}

}  // namespace
