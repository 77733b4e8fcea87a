// Links on real ports of a simulated phone line, in real time: one answers,
// another dials; raw bytes pass both ways; the caller hangs up. Meanwhile two
// more links dial a busy number and one that never answers, and fail.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "link/call/call_notice.h"
#include "config/records.h"
#include "link/modem_link.h"
#include "platform/text.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

class CountingWindow : public CallNotice {
 public:
  void CallerConnected() override { ++connected; }
  std::atomic<int> connected{0};
};

// Reads until `n` bytes came or `limit` passed.
std::string ReadBytes(ModemLink& link, size_t n, std::chrono::seconds limit) {
  std::string got;
  auto end = SteadyClock::now() + limit;
  uint8_t buf[256];
  while (got.size() < n && SteadyClock::now() < end) {
    int r = link.port->Read(buf, int(std::min<size_t>(sizeof buf, n - got.size())));
    if (r > 0) got.append(reinterpret_cast<char*>(buf), size_t(r));
  }
  return got;
}

std::string Block(uint8_t seed) {
  std::string s;
  for (int i = 0; i < 256; ++i) s += char(uint8_t(i * 7 + seed));
  return s;
}

class ModemCall : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root / "xdg" / "brenko-terminal");
    for (const char* side : {"caller", "answerer", "busy-caller", "deaf-caller"})
      fs::create_directories(root / side);
    std::ofstream(root / "xdg" / "brenko-terminal" / "ports")
        << "COM1=" << (root / "line1").string() << "\n"
        << "COM2=" << (root / "line2").string() << "\n"
        << "COM3=" << (root / "line3").string() << "\n"
        << "COM4=" << (root / "line4").string() << "\n";
    setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
    auto modem = [&](const char* line, const char* rest) {
      return (root / line).string() + "=" + rest;
    };
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{
        MODEMSIM_PATH, "--modem", modem("line1", "5550101"), "--modem", modem("line2", "5550102"),
        "--modem", modem("line3", "5550103"), "--modem", modem("line4", "5550104"), "--modem",
        modem("busy", "5550199,busy"), "--modem", modem("deaf", "5550198,never-answer"),
        // A RINGING only up to the third ring, so that NO ANSWER comes as a
        // reply of its own rather than in the same read as a ring.
        "--no-answer-after", "6", "--ringing", "3"});
    ASSERT_TRUE(sim->WaitForOutput("READY", 30s)) << sim->Errors();
  }
  void TearDown() override {
    if (sim) sim->Stop(SIGTERM);
    unsetenv("XDG_CONFIG_HOME");
    if (HasFailure()) {  // the line's transcript and every log, to see what went wrong
      if (sim) std::fprintf(stderr, "%s", sim->Errors().c_str());
      for (const char* d : {"caller", "answerer", "busy-caller", "deaf-caller"})
        std::fprintf(stderr, "== %s\n%s", d, Cp1251ToUtf8(Log(d)).c_str());
    }
  }
  void Open(ModemLink& link, const char* port, const char* dir) {
    uint8_t config[kCommConfigSize] = {};  // the defaults
    ASSERT_TRUE(link.OpenPort(port, config)) << port;
    link.SetProgramDirectory((root / dir).c_str());
    ASSERT_TRUE(link.OpenLog());
  }
  std::string Log(const char* dir) { return ReadWholeFile(root / dir / "term.log"); }

  TempDir temp{"e2e"};
  const fs::path root = temp.path;
  std::unique_ptr<ChildProcess> sim;
};

TEST_F(ModemCall, DialConnectExchangeHangUpThenBusyAndUnansweredNumbersFail) {
  ModemLink caller, answerer, busyCaller, deafCaller;
  ASSERT_NO_FATAL_FAILURE(Open(caller, "COM1", "caller"));
  ASSERT_NO_FATAL_FAILURE(Open(answerer, "COM2", "answerer"));
  ASSERT_NO_FATAL_FAILURE(Open(busyCaller, "COM3", "busy-caller"));
  ASSERT_NO_FATAL_FAILURE(Open(deafCaller, "COM4", "deaf-caller"));
  ModemLink intruder;  // the same line cannot be opened twice
  EXPECT_FALSE(intruder.OpenPort("COM1", nullptr));
  EXPECT_EQ(intruder.portOpen, 0);

  // The unreachable numbers are dialled alongside; each fails after its
  // single try and the 10 s pause.
  bool busyDialed = true, deafDialed = true;
  std::jthread busy([&] { busyDialed = busyCaller.Dial("5550199", 0, 1); });
  std::jthread deaf([&] { deafDialed = deafCaller.Dial("5550198", 0, 1); });

  CountingWindow window;
  bool answered = false;
  std::jthread answer([&] { answered = answerer.WaitForCall(&window, 2); });
  EXPECT_TRUE(caller.Dial("5550102", 0, 1));
  answer.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(window.connected.load(), 1);
  EXPECT_EQ(answerer.waiting.load(), 0);

  const std::string there = Block(1), back = Block(2);
  ASSERT_EQ(caller.port->Write(reinterpret_cast<const uint8_t*>(there.data()), 256), 256);
  EXPECT_EQ(ReadBytes(answerer, 256, 60s), there);
  ASSERT_EQ(answerer.port->Write(reinterpret_cast<const uint8_t*>(back.data()), 256), 256);
  EXPECT_EQ(ReadBytes(caller, 256, 60s), back);

  EXPECT_TRUE(caller.HangUp());
  // The caller's modem is back in command mode and takes a new dial.
  EXPECT_TRUE(caller.SendAndExpect("AT", EXPECT_ECHO_OK));

  busy.join();
  deaf.join();
  EXPECT_FALSE(busyDialed);
  EXPECT_FALSE(deafDialed);
  // Log and port closed, as at the process's end.
  for (ModemLink* link : {&caller, &answerer, &busyCaller, &deafCaller}) {
    link->logFile.reset();
    link->port.reset();
  }

  EXPECT_NE(Log("caller").find(" - CONNECT"), std::string::npos) << Log("caller");
  EXPECT_NE(Log("answerer").find(" - CONNECT"), std::string::npos) << Log("answerer");
  EXPECT_EQ(Log("caller").find("Повторная попытка"), std::string::npos);
  for (const char* dir : {"busy-caller", "deaf-caller"}) {
    std::string log = Log(dir);
    EXPECT_NE(log.find("Повторная попытка"), std::string::npos) << dir << ": " << log;
    EXPECT_EQ(log.find("CONNECT"), std::string::npos) << dir << ": " << log;
    // Failed on the modem's result, not on the limit for having none.
    EXPECT_EQ(log.find("Модем не сообщил"), std::string::npos) << dir << ": " << log;
  }
}

// A caller of this program sends at once after its CONNECT: the answerer's
// auto-answer leaves those bytes for the identification. The hang-up goes
// by the modems' replies, and both modems are ready for the next call.
TEST_F(ModemCall, BytesSentRightAfterConnectReachTheAnswerer) {
  ModemLink caller, answerer;
  ASSERT_NO_FATAL_FAILURE(Open(caller, "COM1", "caller"));
  ASSERT_NO_FATAL_FAILURE(Open(answerer, "COM2", "answerer"));
  bool answered = false;
  std::jthread answer([&] { answered = answerer.WaitForCall(nullptr, 1); });
  ASSERT_TRUE(caller.Dial("5550102", 0, 1));
  const std::string hello = Block(3);
  ASSERT_EQ(caller.port->Write(reinterpret_cast<const uint8_t*>(hello.data()), 256), 256);
  answer.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(ReadBytes(answerer, 256, 60s), hello);

  EXPECT_TRUE(caller.HangUp());
  EXPECT_TRUE(caller.SendAndExpect("AT", EXPECT_ECHO_OK));
  EXPECT_TRUE(answerer.SendAndExpect("AT", EXPECT_ECHO_OK));
}

}  // namespace
