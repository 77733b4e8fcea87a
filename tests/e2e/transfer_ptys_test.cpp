// The whole protocol in real time over modemsim's pseudo-terminals: dial,
// identification, a 100 KB file in blocks, the end frame and both hang-ups.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

class QuietWindow : public CallNotice {
 public:
  void CallerConnected() override {}
};

TEST(TransferPtys, HandshakeAndA100KFileOverSimulatedModems) {
  TempDir temp("e2e");
  const fs::path root = temp.path;
  for (const char* d : {"xdg/brenko-terminal", "caller/out", "answerer/in"})
    fs::create_directories(root / d);
  std::ofstream(root / "xdg" / "brenko-terminal" / "ports")
      << "COM1=" << (root / "line1").string() << "\nCOM2=" << (root / "line2").string() << "\n";
  setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
  ChildProcess sim({MODEMSIM_PATH, "--modem", (root / "line1").string() + "=5550101", "--modem",
                    (root / "line2").string() + "=5550102", "--rate", "100000", "--latency", "5"});
  ASSERT_TRUE(sim.WaitForOutput("READY", 30s)) << sim.Errors();

  std::string content(100 * 1024, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = char((i * 131 + i / 246) & 0xFF);
  std::ofstream(root / "caller" / "out" / "big.bin", std::ios::binary) << content;

  ModemLink caller, answerer;
  uint8_t config[kCommConfigSize] = {};
  ASSERT_TRUE(caller.OpenPort("COM1", config));
  ASSERT_TRUE(answerer.OpenPort("COM2", config));
  caller.SetProgramDirectory((root / "caller").c_str());
  answerer.SetProgramDirectory((root / "answerer").c_str());
  ASSERT_TRUE(caller.OpenLog() && answerer.OpenLog());

  StationRecord station{};
  std::strcpy(station.name, "Филиал");
  std::strcpy(station.login, "branch");
  std::strcpy(station.password, "secret");
  std::snprintf(station.inboxDir, sizeof station.inboxDir, "%s", (root / "answerer" / "in").c_str());

  bool verified = false, received = false;
  std::atomic<bool> answered{false};
  std::thread answer([&] {
    QuietWindow window;
    int32_t index = -1;
    if (!answerer.WaitForCall(&window, 1)) return;
    answered = true;
    verified = answerer.VerifyCaller(&station, 1, index);
    if (verified) received = answerer.ReceiveFiles(station.inboxDir);
  });
  bool dialed = caller.Dial("5550102", 0, 1);
  EXPECT_TRUE(dialed);
  bool loggedIn = false, sent = false;
  if (dialed) {
    // The hello must not reach the answering side while its modem poll
    // still reads (the call thread pauses for it; here we wait for it).
    EXPECT_TRUE(WaitUntil([&] { return answered.load(); }, 30s));
    loggedIn = caller.Login("branch", "secret");
    std::string path = (root / "caller" / "out" / "big.bin").string();
    sent = loggedIn && caller.SendFile(path.c_str(), "big.bin");
    if (sent) caller.SendNoMoreFiles();
  }
  caller.HangUp();
  answerer.waiting = 0;  // ends a wait that never got its call
  answer.join();
  EXPECT_TRUE(loggedIn);
  EXPECT_TRUE(sent);

  EXPECT_TRUE(verified);
  EXPECT_TRUE(received);
  EXPECT_EQ(ReadWholeFile(root / "answerer" / "in" / "big.bin"), content);
  std::string answererLog = ReadWholeFile(root / "answerer" / "term.log");
  std::string callerLog = ReadWholeFile(root / "caller" / "term.log");
  EXPECT_NE(answererLog.find("Файл успешно принят"), std::string::npos);
  EXPECT_NE(answererLog.find("Станция - Филиал"), std::string::npos);
  EXPECT_NE(callerLog.find("Вводим пароль"), std::string::npos);
  if (HasFailure())
    std::fprintf(stderr, "== caller\n%s== answerer\n%s%s", Cp1251ToUtf8(callerLog).c_str(),
                 Cp1251ToUtf8(answererLog).c_str(), sim.Errors().c_str());
  sim.Stop(SIGTERM);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
