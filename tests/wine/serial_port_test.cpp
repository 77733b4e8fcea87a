// The Win32 serial port under Wine, on COM1 and COM2, the two ends of one
// pseudo-terminal pair that scripts/wine-run maps for every test program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "tests/support/win32/wine_support.h"

using namespace brenko;

namespace {

// What the modem link sets on every port it opens.
const CommTimeouts kLinkTimeouts{50, 1, 50, 1, 50};

class Win32Serial : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* ports = std::getenv("BRENKO_WINE_PORTS");
    ASSERT_TRUE(ports && std::strcmp(ports, "COM1 COM2") == 0)
        << "run through scripts/wine-run, which maps COM1 and COM2 to a pty pair";
  }

  static std::unique_ptr<SerialPort> OpenWithLinkTimeouts(const char* name) {
    auto port = OpenSerialDevice(name, "");
    if (port) port->SetTimeouts(kLinkTimeouts);
    return port;
  }

  static DCB StateOf(const char* name) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    GetCommState(h, &dcb);
    CloseHandle(h);
    return dcb;
  }
};

TEST_F(Win32Serial, OnlyExistingCharacterDevicesOpen) {
  EXPECT_NE(OpenSerialDevice("COM1", ""), nullptr);
  EXPECT_EQ(OpenSerialDevice("COM7", ""), nullptr);   // not mapped
  EXPECT_EQ(OpenSerialDevice("COM12", ""), nullptr);  // through \\.\, not mapped
  EXPECT_EQ(OpenSerialDevice("", ""), nullptr);       // the first run's empty name

  // The reason names the port and is the system's own text.
  std::string why;
  EXPECT_EQ(OpenSerialDevice("COM7", "", &why), nullptr);
  EXPECT_EQ(why.rfind("COM7: ", 0), 0u) << why;
  EXPECT_GT(why.size(), 8u) << why;
  EXPECT_EQ(why.find("error "), std::string::npos) << "FormatMessage gave no text: " << why;

  // A stored name that happens to be a file must not swallow modem commands.
  std::string dir = wine_test::NewScratchDir("serial");
  ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
  ASSERT_TRUE(wine_test::WriteWholeFile("config.bin", "keep"));
  EXPECT_EQ(OpenSerialDevice("config.bin", ""), nullptr);
  EXPECT_EQ(wine_test::ReadWholeFile("config.bin"), "keep");
}

TEST_F(Win32Serial, TimeoutsAreTheDevicesOwn) {
  auto port = OpenSerialDevice("COM1", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts(kLinkTimeouts);
  CommTimeouts t = port->GetTimeouts();
  EXPECT_EQ(t.readInterval, 50u);
  EXPECT_EQ(t.readTotalMultiplier, 1u);
  EXPECT_EQ(t.readTotalConstant, 50u);
  EXPECT_EQ(t.writeTotalMultiplier, 1u);
  EXPECT_EQ(t.writeTotalConstant, 50u);
}

TEST_F(Win32Serial, ReadWithNothingArrivingEndsAfterItsTotalTimeout) {
  auto port = OpenWithLinkTimeouts("COM1");
  ASSERT_NE(port, nullptr);
  uint8_t buf[255];
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(port->Read(buf, 255), 0);
  ULONGLONG took = GetTickCount64() - start;
  // 255 * 1 + 50 = 305 ms; only a loose window, the machine may be busy.
  EXPECT_GE(took, 200u);
  EXPECT_LT(took, 5000u);
}

TEST_F(Win32Serial, EveryByteValueWrittenArrivesOnTheOtherEnd) {
  auto a = OpenWithLinkTimeouts("COM1");
  auto b = OpenWithLinkTimeouts("COM2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  std::vector<uint8_t> sent(256);
  for (int i = 0; i < 256; ++i) sent[i] = uint8_t(i);
  EXPECT_EQ(a->Write(sent.data(), 256), 256);
  EXPECT_TRUE(a->Flush());

  std::vector<uint8_t> got;
  ASSERT_TRUE(wine_test::WaitFor([&] {
    uint8_t buf[256];
    int n = b->Read(buf, int(256 - got.size()));
    got.insert(got.end(), buf, buf + n);
    return got.size() == 256;
  }, 30000));
  EXPECT_EQ(got, sent);

  // A short answer the other way: the read returns with what came, well
  // before its 305 ms total.
  EXPECT_EQ(b->Write(reinterpret_cast<const uint8_t*>("OK\r\n"), 4), 4);
  uint8_t reply[255] = {};
  int n = 0;
  ASSERT_TRUE(wine_test::WaitFor([&] {
    n += a->Read(reply + n, 255 - n);
    return n >= 4;
  }, 30000));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), n), "OK\r\n");
}

TEST_F(Win32Serial, ConfigureChangesItsFieldsKeepsTheRestAndCloseRestores) {
  // A device state of someone else's: hardware flow control, 38400 baud.
  DCB before = StateOf("COM1");
  {
    HANDLE h = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    before.BaudRate = 38400;
    before.StopBits = ONESTOPBIT;
    before.fOutxCtsFlow = 1;
    ASSERT_TRUE(SetCommState(h, &before));
    CloseHandle(h);
  }
  {
    auto port = OpenSerialDevice("COM1", "");
    ASSERT_NE(port, nullptr);
    SerialParams params;
    params.baudRate = 9600;
    params.stopBits = TWOSTOPBITS;
    port->Configure(params);
    // Wine does not hold COM ports exclusively, so a second handle can
    // read the state back while ours is open.
    DCB now = StateOf("COM1");
    EXPECT_EQ(now.BaudRate, 9600u);
    EXPECT_EQ(now.StopBits, TWOSTOPBITS);
    EXPECT_EQ(now.fOutxCtsFlow, 1u);
  }
  DCB after = StateOf("COM1");
  EXPECT_EQ(after.BaudRate, 38400u);
  EXPECT_EQ(after.StopBits, ONESTOPBIT);
}

TEST_F(Win32Serial, DiscardInputDropsWhatHasArrivedAndKeepsWhatComesAfter) {
  auto a = OpenWithLinkTimeouts("COM1");
  auto b = OpenWithLinkTimeouts("COM2");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // One write, so once its first byte is read the rest waits in the input.
  EXPECT_EQ(a->Write(reinterpret_cast<const uint8_t*>("stale echo"), 10), 10);
  uint8_t first = 0;
  ASSERT_TRUE(wine_test::WaitFor([&] { return b->Read(&first, 1) == 1; }, 30000));
  EXPECT_EQ(first, 's');
  b->DiscardInput();

  EXPECT_EQ(a->Write(reinterpret_cast<const uint8_t*>("OK"), 2), 2);
  uint8_t reply[16] = {};
  int n = 0;
  ASSERT_TRUE(wine_test::WaitFor([&] {
    n += b->Read(reply + n, 2 - n);
    return n >= 2;
  }, 30000));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), n), "OK");
}

}  // namespace
