// Back-to-back calls on a simulated phone line, in real time: a call that
// rings while the answering link hangs up the last one and re-arms its modem
// is answered, whenever in the re-arming its rings come, on modemsim's line
// (a ring a second) and on one that rings as a real line does.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/call/call_notice.h"
#include "config/records.h"
#include "link/modem_link.h"
#include "tests/support/temp_dir.h"
#include "tools/modemsim/modemsim.h"

using namespace brenko;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kFirstRing = 250ms;  // from a dial command to the first ring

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
    fs::create_directories(root / "xdg" / "brenko-terminal");
    for (const char* side : {"caller", "answerer"}) fs::create_directories(root / side);
    std::ofstream(root / "xdg" / "brenko-terminal" / "ports") << "COM1=" << (root / "line1").string() << "\n"
                                                               << "COM2=" << (root / "line2").string() << "\n";
    setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
  }
  void TearDown() override {
    for (ModemLink* link : {&caller, &answerer}) {
      link->logFile.reset();
      link->port.reset();
    }
    if (sim) sim->Stop();
    if (HasFailure()) {  // the line's transcript
      std::lock_guard<std::mutex> lock(transcriptMutex);
      for (const std::string& line : transcript) std::fprintf(stderr, "%s\n", line.c_str());
    }
    unsetenv("XDG_CONFIG_HOME");
  }
  // The line, its rings `ringEveryMs` apart, and both links on it.
  void StartLine(int ringEveryMs, int noAnswerAfterS) {
    modemsim::Config config;
    config.modems = {{(root / "line1").string(), "5550101"}, {(root / "line2").string(), "5550102"}};
    config.timings.firstRingMs = int(kFirstRing.count());
    config.timings.ringIntervalMs = ringEveryMs;
    config.noAnswerAfterS = noAnswerAfterS;
    config.logSink = [this](const std::string& text) {
      std::lock_guard<std::mutex> lock(transcriptMutex);
      transcript.push_back(text);
    };
    sim = std::make_unique<modemsim::Simulator>(config);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    uint8_t commConfig[kCommConfigSize] = {};  // the defaults
    for (auto [link, port, dir] : {std::tuple{&caller, "COM1", "caller"}, std::tuple{&answerer, "COM2", "answerer"}}) {
      ASSERT_TRUE(link->OpenPort(port, commConfig)) << port;
      link->SetProgramDirectory((root / dir).c_str());
      ASSERT_TRUE(link->OpenLog());
    }
  }
  void BackToBackCalls();
  // The caller's dial command, and what its modem says until the call is
  // connected or has failed. (Not Dial: its first reply would be the ring.)
  std::string PlaceCall() {
    caller.SendCommand("ATDT5550102");
    return ReadUntil(caller, {"CONNECT", "NO ANSWER", "NO CARRIER", "BUSY"}, 90s);
  }
  bool WaitForTranscript(const std::string& text, std::chrono::seconds limit) {
    const auto end = SteadyClock::now() + limit;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(transcriptMutex);
        for (const std::string& line : transcript)
          if (line.find(text) != std::string::npos) return true;
      }
      if (SteadyClock::now() >= end) return false;
      std::this_thread::sleep_for(20ms);
    }
  }
  // Whether the answering link sent a command beginning with `prefix`.
  bool AnswererSent(const std::string& prefix) {
    return WaitForTranscript("5550102: command \"" + prefix, 0s);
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

  TempDir temp{"e2e"};
  const fs::path root = temp.path;
  std::unique_ptr<modemsim::Simulator> sim;
  std::mutex transcriptMutex;
  std::vector<std::string> transcript;
  ModemLink caller, answerer;
  CountingWindow window;
};

void AnswerRearm::BackToBackCalls() {
  std::atomic<bool> stop{false};
  bool answered = false;
  {
    std::atomic<bool> answering{true};
    std::jthread answer([&] {
      answered = AnswerNext(stop);
      answering = false;
    });
    const bool armed = WaitForTranscript("5550102: command \"ATS0=", 60s);
    const std::string heard = armed ? PlaceCall() : "";
    EXPECT_NE(heard.find("CONNECT"), std::string::npos) << heard;
    if (heard.find("CONNECT") == std::string::npos) EndWait(stop, answering);
  }
  ASSERT_TRUE(answered);
  // The call rings kFirstRing after its dial command: dialled that much
  // before the moment, it rings 0.5 s or 1 s after the answerer's hang-up
  // has ended, while it resets and arms its modem.
  for (auto ringsAfterEnd : {500ms, 1000ms}) {
    SCOPED_TRACE(ringsAfterEnd.count());
    answered = false;
    const int connectedBefore = window.connected.load();
    std::atomic<bool> hungUp{false}, answering{true};
    std::jthread answer([&] {
      answerer.HangUp();
      hungUp = true;
      answered = AnswerNext(stop);
      answering = false;
    });
    const auto limit = SteadyClock::now() + 60s;
    while (!hungUp.load() && SteadyClock::now() < limit) std::this_thread::sleep_for(5ms);
    if (!hungUp.load()) EndWait(stop, answering);
    ASSERT_TRUE(hungUp.load());
    std::this_thread::sleep_for(ringsAfterEnd - kFirstRing);
    const std::string heard = PlaceCall();
    EXPECT_NE(heard.find("CONNECT"), std::string::npos) << heard;
    if (heard.find("CONNECT") == std::string::npos) EndWait(stop, answering);
    answer.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(window.connected.load(), connectedBefore + 1);
  }
  caller.HangUp();
}

// Every second of the set-up holds a ring: the modem, armed while the call
// rings on, picks up by itself.
TEST_F(AnswerRearm, OnALineThatRingsEverySecondTheModemPicksUp) {
  ASSERT_NO_FATAL_FAILURE(StartLine(1000, 30));
  ASSERT_NO_FATAL_FAILURE(BackToBackCalls());
  EXPECT_FALSE(AnswererSent("ATA"));
}

// A ring while the modem is reset, then none until it is armed: the reset
// cleared its ring count, and the caller gives up before the modem would
// have counted two more rings, so the link answers.
TEST_F(AnswerRearm, OnALineThatRingsEverySixSecondsTheLinkAnswers) {
  ASSERT_NO_FATAL_FAILURE(StartLine(6000, 10));
  ASSERT_NO_FATAL_FAILURE(BackToBackCalls());
  EXPECT_TRUE(AnswererSent("ATA"));
}

}  // namespace
