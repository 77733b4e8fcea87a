// Back-to-back calls on a simulated phone line, in real time: a call that
// rings while the answering link hangs up the last one and re-arms its modem
// is answered, whenever in the re-arming its rings come.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "link/call_notice.h"
#include "config/records.h"
#include "link/modem_link.h"
#include "tests/support/process.h"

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

// What the port says until it has said one of `ends` (or `limit` passed).
std::string ReadUntil(ModemLink& link, std::initializer_list<const char*> ends, std::chrono::seconds limit) {
  std::string got;
  const auto end = SteadyClock::now() + limit;
  uint8_t buf[256];
  while (SteadyClock::now() < end) {
    for (const char* e : ends)
      if (got.find(e) != std::string::npos) return got;
    int r = link.port->Read(buf, int(sizeof buf));
    if (r > 0) got.append(reinterpret_cast<char*>(buf), size_t(r));
  }
  return got;
}

class AnswerRearm : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("answer-rearm-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "xdg" / "brenko-terminal");
    for (const char* side : {"caller", "answerer"}) fs::create_directories(root / side);
    std::ofstream(root / "xdg" / "brenko-terminal" / "ports") << "COM1=" << (root / "line1").string() << "\n"
                                                               << "COM2=" << (root / "line2").string() << "\n";
    setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
    sim = std::make_unique<ChildProcess>(std::vector<std::string>{
        MODEMSIM_PATH, "--modem", (root / "line1").string() + "=5550101", "--modem",
        (root / "line2").string() + "=5550102"});
    ASSERT_TRUE(sim->WaitForOutput("READY", 30s)) << sim->Errors();
    uint8_t config[kCommConfigSize] = {};  // the defaults
    for (auto [link, port, dir] : {std::tuple{&caller, "COM1", "caller"}, std::tuple{&answerer, "COM2", "answerer"}}) {
      ASSERT_TRUE(link->OpenPort(port, config)) << port;
      link->SetProgramDirectory((root / dir).c_str());
      ASSERT_TRUE(link->OpenLog());
    }
  }
  void TearDown() override {
    for (ModemLink* link : {&caller, &answerer}) {
      link->logFile.reset();
      link->port.reset();
    }
    if (sim) {
      sim->Stop(SIGTERM);
      if (HasFailure()) std::fprintf(stderr, "%s", sim->Errors().c_str());  // the line's transcript
    }
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(root);
  }

  // As the answer thread does: waits until a caller has connected.
  bool AnswerNext(const std::atomic<bool>& stop) {
    while (!stop.load())
      if (answerer.WaitForCall(&window, 2)) return true;
    return false;
  }

  // Ends AnswerNext as a Dial would, whichever step it is in.
  void EndWait(std::atomic<bool>& stop, const std::atomic<bool>& answering) {
    stop = true;
    while (answering.load()) {
      answerer.waiting = false;
      std::this_thread::sleep_for(100ms);
    }
  }

  fs::path root;
  std::unique_ptr<ChildProcess> sim;
  ModemLink caller, answerer;
  CountingWindow window;
};

TEST_F(AnswerRearm, ACallRingingWhileTheAnswererReArmsIsAnswered) {
  std::atomic<bool> stop{false};
  bool answered = false;
  {
    std::jthread answer([&] { answered = AnswerNext(stop); });
    ASSERT_TRUE(caller.Dial("5550102", 0, 1));
  }
  ASSERT_TRUE(answered);

  // The modem's first ring comes 2 s after the dial command, and the
  // answerer's hang-up ends about 2 s after its ATH has dropped the call:
  // a dial this long after the caller hears NO CARRIER rings that much
  // after the call ended, while the answerer resets and arms its modem.
  for (auto ringsAfterEnd : {500ms, 1000ms}) {
    SCOPED_TRACE(ringsAfterEnd.count());
    answered = false;
    const int connectedBefore = window.connected.load();
    std::atomic<bool> answering{true};
    std::jthread answer([&] {
      answerer.HangUp();
      answered = AnswerNext(stop);
      answering = false;
    });
    ASSERT_NE(ReadUntil(caller, {"NO CARRIER"}, 60s).find("NO CARRIER"), std::string::npos);
    std::this_thread::sleep_for(ringsAfterEnd);
    caller.SendCommand("ATDT5550102");
    const std::string heard = ReadUntil(caller, {"CONNECT", "NO ANSWER", "NO CARRIER", "BUSY"}, 90s);
    EXPECT_NE(heard.find("CONNECT"), std::string::npos) << heard;
    if (heard.find("CONNECT") == std::string::npos) EndWait(stop, answering);
    answer.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(window.connected.load(), connectedBefore + 1);
  }
  caller.HangUp();
}

}  // namespace
