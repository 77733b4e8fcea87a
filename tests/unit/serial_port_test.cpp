// The POSIX serial device: port names, exclusive open, raw mode and its
// undoing, line settings, and the read time-out contract on pseudo-terminals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "config/records.h"
#include "link/modem_link.h"
#include "platform/posix/port_names.h"
#include "platform/posix/serial_termios.h"
#include "platform/serial_port.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

using Clock = std::chrono::steady_clock;

// Rounded up: the port counts whole milliseconds of a clock read up to a
// millisecond late, so a wait it ends on time can measure 149.3 ms here.
long MsSince(Clock::time_point t) {
  return long(std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A pseudo-terminal reachable as COM7 through a ports file in a fresh
// configuration directory. The test keeps the slave open as well, to look
// at the line settings the port gives it.
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    slavePath_ = ttyname(slave_);
    setenv("XDG_CONFIG_HOME", dir_.path.c_str(), 1);
    WritePortsFile("# test ports\nCOM7=" + slavePath_ + "\n");
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  void WritePortsFile(const std::string& text) {
    std::ofstream(dir_.Sub("brenko-terminal") + "/ports") << text;
  }
  termios SlaveSettings() {
    termios t;
    tcgetattr(slave_, &t);
    return t;
  }
  speed_t OutputSpeed() {
    termios t = SlaveSettings();
    return cfgetospeed(&t);
  }
  std::string ReadMaster(size_t want) {
    std::string got;
    auto start = Clock::now();
    while (got.size() < want && MsSince(start) < 10'000) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, size_t(n));
    }
    return got;
  }
  static CommTimeouts LinkTimeouts() { return {50, 1, 50, 1, 50}; }

  TempDir dir_;
  std::string slavePath_;
  int master_ = -1, slave_ = -1;
};

// Names in the file match in any case and with blanks around them, and a line without "=" is
// passed over. Unlisted names fall back to COMn as ttyS(n-1), so COM12 is ttyS11. COM0 has no such
// device and, like any other name, is just put behind /dev/.
TEST_F(PtyPort, NamesMapThroughThePortsFileElseToTheUsualDevices) {
  WritePortsFile("# comment\n com2 = /dev/ttyUSB3 \nbad line\nCOM7=" + slavePath_ + "\n");
  struct Case {
    const char* name;
    std::string device;
  } cases[] = {
      {"COM7", slavePath_},       {"COM2", "/dev/ttyUSB3"}, {"Com2", "/dev/ttyUSB3"},
      {"COM1", "/dev/ttyS0"},     {"COM12", "/dev/ttyS11"}, {"ttyUSB0", "/dev/ttyUSB0"},
      {"COM0", "/dev/COM0"},      {"COMX", "/dev/COMX"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialDevicePath(c.name, ""), c.device) << c.name;
}

TEST_F(PtyPort, PortsFileDefaultsToHomeConfig) {
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", dir_.path.c_str(), 1);
  EXPECT_EQ(PortsFilePath(""), dir_ / ".config/brenko-terminal/ports");
}

// A station kept whole in its program directory: a `ports` file there maps
// its names, whatever the user's file says.
TEST_F(PtyPort, APortsFileInTheProgramDirectoryIsThatStationsMap) {
  WritePortsFile("COM2=/dev/ttyUSB3\n");
  std::string station = dir_ / "station";
  std::filesystem::create_directories(station);
  EXPECT_EQ(SerialDevicePath("COM2", station.c_str()), "/dev/ttyUSB3");  // none of its own yet
  std::ofstream(station + "/ports") << "COM2=/dev/ttyACM0\n";
  EXPECT_EQ(PortsFilePath(station.c_str()), station + "/ports");
  EXPECT_EQ(SerialDevicePath("COM2", station.c_str()), "/dev/ttyACM0");
  EXPECT_EQ(SerialDevicePath("COM2", ""), "/dev/ttyUSB3");
}

// The slave that the fixture holds open does not count as a user of the device; only another open
// port does. Destroying the first port releases the device, so the last open succeeds.
TEST_F(PtyPort, OpenIsExclusiveAndMissingDevicesDoNotOpen) {
  EXPECT_EQ(OpenSerialDevice("ttyNoSuchDevice", ""), nullptr);
  auto first = OpenSerialDevice("COM7", "");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenSerialDevice("COM7", ""), nullptr);
  first.reset();
  EXPECT_NE(OpenSerialDevice("COM7", ""), nullptr);
}

// A pty has no modem-control lines: DTR goes low as the termios hang-up
// (output speed B0), and back up with the speed it had.
TEST_F(PtyPort, DtrOnAPseudoTerminalIsTheSpeedZeroHangUp) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->Configure(SerialParams{9600, 8, false, 0});
  ASSERT_TRUE(port->SetDtr(false));
  EXPECT_EQ(OutputSpeed(), speed_t(B0));
  ASSERT_TRUE(port->SetDtr(true));
  EXPECT_EQ(OutputSpeed(), speed_t(B9600));
  EXPECT_TRUE(port->SetDtr(true)) << "raising a raised DTR changes nothing";
  EXPECT_EQ(OutputSpeed(), speed_t(B9600));
}

TEST_F(PtyPort, AnOpenFailureNamesTheDeviceAndTheReason) {
  std::string why;
  EXPECT_EQ(OpenSerialDevice("ttyNoSuchDevice", "", &why), nullptr);
  EXPECT_EQ(why, "/dev/ttyNoSuchDevice: No such file or directory");
  auto first = OpenSerialDevice("COM7", "");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenSerialDevice("COM7", "", &why), nullptr);
  EXPECT_EQ(why, slavePath_ + ": Device or resource busy");
}

// The inner block ends the port's life, and its destructor must put the settings back before they
// are read again. The fixture's own slave descriptor keeps the terminal alive between the two
// readings.
TEST_F(PtyPort, RawWhileOpenAndTheDeviceSettingsBackAfterClose) {
  termios before = SlaveSettings();
  ASSERT_TRUE(before.c_lflag & ICANON);  // a fresh pty edits lines and echoes
  {
    auto port = OpenSerialDevice("COM7", "");
    ASSERT_NE(port, nullptr);
    port->SetTimeouts(LinkTimeouts());
    // The length is given because the text holds a NUL. A line-editing terminal would act on most
    // of these bytes: CR becomes LF, 0x03 raises a signal, 0x11 and 0x13 are flow control and 0x7f
    // erases.
    const std::string bytes("\r\n\x03\x11\x13\x7f\0\xff", 8);
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    uint8_t buf[16] = {};
    ASSERT_EQ(port->Read(buf, 8), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 8), bytes);
    EXPECT_EQ(port->Write(reinterpret_cast<const uint8_t*>(bytes.data()), 8), 8);
    EXPECT_TRUE(port->Flush());
    EXPECT_EQ(ReadMaster(8), bytes);  // nothing echoed, nothing translated
  }
  termios after = SlaveSettings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

// Works on a bare termios, since a pseudo-terminal would not keep the data bits or parity. Rates
// without a termios constant move to another one: 33600 gives B38400, 110000 gives B115200. Baud 0
// gives B50 rather than B0, which would mean hang up. Stop-bit value 1 already sets CSTOPB, and
// only 0 clears it.
TEST(SerialTermios, FourSettingsChangeAndEverythingElseStays) {
  struct Case {
    SerialParams params;
    speed_t speed;
    tcflag_t size;
    bool twoStops, inputCheck;
  } cases[] = {
      {{9600, 7, true, 2}, B9600, CS7, true, true},
      {{57600, 8, false, 0}, B57600, CS8, false, false},
      {{33600, 8, false, 1}, B38400, CS8, true, false},
      {{110000, 5, true, 0}, B115200, CS5, false, true},
      {{0, 9, false, 3}, B50, CS6, true, false},  // refused values keep the old ones
  };
  for (const Case& c : cases) {
    termios t{};
    // CS6 and CSTOPB are the old values that the refused size 9 and stop-bit value 3 must leave in
    // place. The other flags are ones that no setting may touch.
    t.c_cflag = CS6 | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL;
    t.c_iflag = IGNPAR | IXANY;
    ApplySerialParams(t, c.params);
    EXPECT_EQ(cfgetospeed(&t), c.speed) << c.params.baudRate;
    EXPECT_EQ(cfgetispeed(&t), c.speed) << c.params.baudRate;
    EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.params.baudRate;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.params.baudRate;
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.inputCheck) << c.params.baudRate;
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CRTSCTS | HUPCL),
              tcflag_t(PARENB | PARODD | CRTSCTS | HUPCL)) << c.params.baudRate;
    EXPECT_EQ(t.c_iflag & (IGNPAR | IXANY), tcflag_t(IGNPAR | IXANY)) << c.params.baudRate;
  }
}

// Unlike cfmakeraw, this leaves the character size and PARENB alone. CLOCAL and CREAD are added,
// so the line works without a carrier signal and its receiver is on.
TEST(SerialTermios, RawModeKeepsParityAndHardwareFlowControl) {
  termios t{};
  t.c_iflag = ICRNL | IXON | IXOFF | ISTRIP | INPCK;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG;
  t.c_cflag = CS7 | PARENB | CRTSCTS;
  MakeRaw(t);
  EXPECT_EQ(t.c_iflag, tcflag_t(INPCK));
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_cflag, tcflag_t(CS7 | PARENB | CRTSCTS | CLOCAL | CREAD));
}

// A pseudo-terminal keeps the speed, the stop bits and the input flags it
// is given (it forces 8 data bits and no parity, whatever it is told).
TEST_F(PtyPort, ConfigureReachesTheDevice) {
  // The second call must clear what the first one set, so both directions are seen for the stop
  // bits and the input check.
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->Configure({9600, 7, true, 2});
  termios s = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&s), B9600);
  EXPECT_TRUE(s.c_cflag & CSTOPB);
  EXPECT_TRUE(s.c_iflag & INPCK);
  port->Configure({57600, 8, false, 0});
  s = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&s), B57600);
  EXPECT_FALSE(s.c_cflag & CSTOPB);
  EXPECT_FALSE(s.c_iflag & INPCK);
}

// The total here is 5000 + 2 × 1 = 5002 ms, so returning within 2 s shows that a full buffer ends
// the read without waiting for it.
TEST_F(PtyPort, ReadReturnsWhenAllBytesHaveArrived) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts({50, 1, 5000});
  ASSERT_EQ(write(master_, "OK", 2), 2);
  uint8_t buf[4];
  auto start = Clock::now();
  EXPECT_EQ(port->Read(buf, 2), 2);
  EXPECT_LT(MsSince(start), 2000);
}

// With no byte received the 50 ms interval never starts, so only the total of 50 + 100 × 1 = 150
// ms ends the read. The upper bound is loose to allow for a busy machine.
TEST_F(PtyPort, ReadWithNothingArrivingTakesItsTotalTime) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts(LinkTimeouts());
  uint8_t buf[255];
  auto start = Clock::now();
  EXPECT_EQ(port->Read(buf, 100), 0);
  long took = MsSince(start);
  EXPECT_GE(took, 150);
  EXPECT_LT(took, 3000);
}

// If the interval ran from the call, the read would end empty at 50 ms, long before the bytes are
// written at 200 ms.
TEST_F(PtyPort, IntervalTimerStartsAtTheFirstByte) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts({50, 1, 20'000});  // a total far beyond the test
  uint8_t buf[255];
  auto start = Clock::now();
  std::thread modem([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(write(master_, "\r\nRING\r\n", 8), 8);
  });
  int got = port->Read(buf, 255);
  long took = MsSince(start);
  modem.join();
  EXPECT_EQ(got, 8);
  EXPECT_GE(took, 250);     // the byte came at 200, then 50 ms of quiet
  EXPECT_LT(took, 15'000);  // ended by the interval, not the total
}

// Reading a terminal whose master is closed returns at once, so the port has to wait out the 150
// ms itself; otherwise a caller that reads in a loop would spin.
TEST_F(PtyPort, ReadWhenTheOtherEndHasGoneStillTakesItsTime) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts(LinkTimeouts());
  close(master_);
  master_ = -1;
  uint8_t buf[255];
  auto start = Clock::now();
  EXPECT_EQ(port->Read(buf, 100), 0);
  EXPECT_GE(MsSince(start), 150);
}

TEST_F(PtyPort, OpenPortConfiguresTheDeviceAndSetsTheLinkTimeouts) {
  uint8_t config[kCommConfigSize] = {};
  // Low byte first: 0x25 × 256 + 0x80 = 9472 + 128 = 9600.
  config[kCommConfigBaudRate] = 0x80;  // 9600
  config[kCommConfigBaudRate + 1] = 0x25;
  config[kCommConfigByteSize] = 7;
  config[kCommConfigStopBits] = 2;
  ModemLink link;
  ASSERT_TRUE(link.OpenPort("COM7", config));
  EXPECT_EQ(link.portOpen, 1);
  ASSERT_NE(link.port, nullptr);
  CommTimeouts t = link.port->GetTimeouts();
  EXPECT_EQ(t.readInterval, 50u);
  EXPECT_EQ(t.readTotalMultiplier, 1u);
  EXPECT_EQ(t.readTotalConstant, 50u);
  EXPECT_EQ(t.writeTotalMultiplier, 1u);
  EXPECT_EQ(t.writeTotalConstant, 50u);
  EXPECT_EQ(link.timeouts.readTotalConstant, 50u);
  termios s = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&s), B9600);
  EXPECT_TRUE(s.c_cflag & CSTOPB);

  ModemLink second;  // the device is taken
  EXPECT_FALSE(second.OpenPort("COM7", config));
  EXPECT_EQ(second.portOpen, 0);
}

TEST_F(PtyPort, OpenPortWithAnEmptyRecordUsesTheDefaults) {
  uint8_t config[kCommConfigSize] = {};
  ModemLink link;
  ASSERT_TRUE(link.OpenPort("COM7", config));
  termios s = SlaveSettings();
  EXPECT_EQ(cfgetospeed(&s), B57600);
  EXPECT_FALSE(s.c_cflag & CSTOPB);
  EXPECT_FALSE(s.c_iflag & INPCK);
}

TEST_F(PtyPort, OpenPortOnAMissingDeviceLeavesThePortClosed) {
  ModemLink link;
  // Set beforehand so that the 0 below proves the failed open cleared it.
  link.portOpen = 1;
  EXPECT_FALSE(link.OpenPort("ttyNoSuchDevice", nullptr));
  EXPECT_EQ(link.portOpen, 0);
  EXPECT_FALSE(link.WaitForCall(nullptr, 2));
}

// True does not promise a byte: it also comes back after a pause that ran its full length.
TEST_F(PtyPort, PauseForInputEndsWhenAByteArrivesAndLeavesItToRead) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts(LinkTimeouts());
  auto start = Clock::now();
  EXPECT_TRUE(port->PauseForInput(30));  // nothing waiting: the whole pause
  EXPECT_GE(MsSince(start), 30);
  std::thread modem([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(write(master_, "\x11\x5c", 2), 2);
  });
  start = Clock::now();
  EXPECT_TRUE(port->PauseForInput(20'000));
  long took = MsSince(start);
  modem.join();
  EXPECT_LT(took, 10'000);  // ended by the byte, far before the pause
  uint8_t buf[2];
  EXPECT_EQ(port->Read(buf, 2), 2);
  EXPECT_EQ(buf[0], 0x11);
}

TEST_F(PtyPort, DiscardInputDropsWhatHasArrivedAndKeepsWhatComesAfter) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  port->SetTimeouts(LinkTimeouts());
  ASSERT_EQ(write(master_, "stale echo", 10), 10);
  // Waits until the stale bytes have reached the port; discarding earlier could miss them and let
  // them turn up in front of "OK".
  ASSERT_TRUE(port->PauseForInput(10'000));
  port->DiscardInput();
  ASSERT_EQ(write(master_, "OK", 2), 2);
  std::string got;
  auto start = Clock::now();
  while (got.size() < 2 && MsSince(start) < 10'000) {
    uint8_t buf[16];
    int n = port->Read(buf, sizeof buf);
    // A negative result must not reach size_t, where it would become a huge length.
    got.append(reinterpret_cast<char*>(buf), size_t(n > 0 ? n : 0));
  }
  EXPECT_EQ(got, "OK");
}

// A hung-up line cannot be waited on, so false tells the caller that the pause has not been spent.
TEST_F(PtyPort, PauseForInputOnAHungUpLineLeavesTheWaitToTheCaller) {
  auto port = OpenSerialDevice("COM7", "");
  ASSERT_NE(port, nullptr);
  close(master_);
  master_ = -1;
  EXPECT_FALSE(port->PauseForInput(10));
}

}  // namespace
