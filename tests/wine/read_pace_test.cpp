// The pause between partial reads on the Win32 serial port under Wine: it
// waits on the port's receive event, ends once input waits, and is what
// ReadExact pauses with instead of sleeping on its clock. COM1 and COM2 are
// the two ends of the pty pair scripts/wine-run maps.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "link/modem_link.h"
#include "platform/serial_port.h"

using namespace brenko;

namespace {

// What the modem link sets on every port it opens.
const CommTimeouts kLinkTimeouts{50, 1, 50, 1, 50};

std::unique_ptr<SerialPort> OpenWithLinkTimeouts(const char* name) {
  auto port = OpenSerialDevice(name, "");
  if (port) port->SetTimeouts(kLinkTimeouts);
  return port;
}

ULONGLONG MsSince(ULONGLONG start) { return GetTickCount64() - start; }

// Real time that counts the pauses taken on it.
class RealClockCountingPauses : public Clock {
 public:
  void SleepMs(uint32_t ms) override {
    ++sleeps;
    Sleep(ms);
  }
  uint64_t TickMs() override { return GetTickCount64(); }
  LocalTime Now() override { return SystemClock().Now(); }
  std::atomic<int> sleeps{0};
};

// The Win32 port with its pauses counted; the first pause lets the far
// end send the rest of the frame, so the rest comes while the link waits.
class ObservedPort : public SerialPort {
 public:
  ObservedPort(std::unique_ptr<SerialPort> inner, HANDLE firstPause)
      : inner_(std::move(inner)), firstPause_(firstPause) {}
  void Configure(const SerialParams& p) override { inner_->Configure(p); }
  CommTimeouts GetTimeouts() override { return inner_->GetTimeouts(); }
  void SetTimeouts(const CommTimeouts& t) override { inner_->SetTimeouts(t); }
  int Read(uint8_t* buf, int n) override { return inner_->Read(buf, n); }
  int Write(const uint8_t* data, int n) override { return inner_->Write(data, n); }
  bool Flush() override { return inner_->Flush(); }
  void DiscardInput() override { inner_->DiscardInput(); }
  bool PauseForInput(int ms) override {
    if (pauses++ == 0) SetEvent(firstPause_);
    bool waited = inner_->PauseForInput(ms);
    if (!waited) ++refused;
    return waited;
  }
  int pauses = 0;
  int refused = 0;

 private:
  std::unique_ptr<SerialPort> inner_;
  HANDLE firstPause_;
};

class Win32ReadPace : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* ports = std::getenv("BRENKO_WINE_PORTS");
    ASSERT_TRUE(ports && std::strcmp(ports, "COM1 COM2") == 0)
        << "run through scripts/wine-run, which maps COM1 and COM2 to a pty pair";
  }
};

TEST_F(Win32ReadPace, PauseEndsOnceInputWaitsAndLeavesItToRead) {
  auto remote = OpenWithLinkTimeouts("COM1");
  auto port = OpenWithLinkTimeouts("COM2");
  ASSERT_NE(remote, nullptr);
  ASSERT_NE(port, nullptr);

  ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(port->PauseForInput(100));  // nothing comes: the whole pause
  EXPECT_GE(MsSince(start), 90u);

  std::thread modem([&] {
    Sleep(200);
    EXPECT_EQ(remote->Write(reinterpret_cast<const uint8_t*>("\x11\x5c"), 2), 2);
  });
  start = GetTickCount64();
  EXPECT_TRUE(port->PauseForInput(20000));
  ULONGLONG took = MsSince(start);
  modem.join();
  EXPECT_GE(took, 100u);    // it did wait for the bytes
  EXPECT_LT(took, 10000u);  // and ended with them, far before the pause

  // The bytes are still there: a second pause ends at once.
  start = GetTickCount64();
  EXPECT_TRUE(port->PauseForInput(20000));
  EXPECT_LT(MsSince(start), 10000u);
  uint8_t buf[2] = {};
  ASSERT_EQ(port->Read(buf, 2), 2);
  EXPECT_EQ(buf[0], 0x11);
  EXPECT_EQ(buf[1], 0x5c);

  // What was read is forgotten: the next pause waits again.
  start = GetTickCount64();
  EXPECT_TRUE(port->PauseForInput(100));
  EXPECT_GE(MsSince(start), 90u);
}

TEST_F(Win32ReadPace, ReadExactWaitsForTheRestOfAFrameOnThePortNotOnItsClock) {
  auto remote = OpenWithLinkTimeouts("COM1");
  ASSERT_NE(remote, nullptr);
  HANDLE firstPause = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(firstPause, nullptr);
  RealClockCountingPauses clock;
  ModemLink link(clock);
  auto observed = std::make_unique<ObservedPort>(OpenWithLinkTimeouts("COM2"), firstPause);
  ObservedPort* port = observed.get();
  link.AttachPort(std::move(observed));

  std::vector<uint8_t> frame(FRAME_SIZE);
  for (int i = 0; i < FRAME_SIZE; ++i) frame[size_t(i)] = uint8_t(i * 7 + 3);
  // A piece, a gap the link's read ends in, then the rest once it pauses.
  std::thread sender([&] {
    EXPECT_EQ(remote->Write(frame.data(), 100), 100);
    EXPECT_EQ(WaitForSingleObject(firstPause, 60000), WAIT_OBJECT_0);
    EXPECT_EQ(remote->Write(frame.data() + 100, FRAME_SIZE - 100), FRAME_SIZE - 100);
  });
  std::vector<uint8_t> got(FRAME_SIZE);
  bool ok = link.ReadExact(got.data(), FRAME_SIZE, 30);
  SetEvent(firstPause);  // a ReadExact that never paused must not hang the sender
  sender.join();
  CloseHandle(firstPause);

  EXPECT_TRUE(ok);
  EXPECT_EQ(got, frame);
  EXPECT_GE(port->pauses, 1);  // the frame came in pieces
  EXPECT_EQ(port->refused, 0);
  // Every pause was the port's wait on its input; the fixed sleep never ran.
  EXPECT_EQ(clock.sleeps, 0);
}

}  // namespace
