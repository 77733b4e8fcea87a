// Auto-answer against a scripted modem in virtual time, and the hand-over of
// the modem between a WaitForCall and a Dial on two threads.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_modem.h"

using namespace brenko;

namespace {

using namespace std::chrono_literals;

TEST(ModemAnswer, PortNotOpenReturnsAtOnceAndTouchesNothing) {
  for (bool before : {false, true}) {
    ModemBench b;
    b.link.portOpen = false;
    b.link.waiting = before;
    EXPECT_FALSE(b.link.WaitForCall(&b.window, 2));
    EXPECT_TRUE(b.modem->Writes().empty());
    EXPECT_EQ(b.link.waiting.load(), before);
    EXPECT_EQ(b.clock.TickMs(), 0u);
  }
}

TEST(ModemAnswer, SetsUpAutoAnswerWithTheRingCountAsWritten) {
  struct Case {
    int32_t rings;
    const char* command;
  } cases[] = {{0, "ATS0=0"}, {3, "ATS0=3"}, {-2, "ATS0=-2"}};
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->SendAt(8000, ModemResult("CONNECT"));
    EXPECT_TRUE(b.link.WaitForCall(nullptr, c.rings)) << c.rings;  // no window to tell
    EXPECT_EQ(b.modem->Commands(), (std::vector<std::string>{"ATZ", "AT&F", c.command}));
  }
}

TEST(ModemAnswer, RingsKeepItWaitingAndConnectTellsTheWindowThenLogs) {
  ModemBench b;
  b.modem->SendAt(10'000, ModemResult("RING"));
  b.modem->SendAt(16'000, ModemResult("RING") + ModemResult("NO CARRIER"));
  b.modem->SendAt(40'000, ModemResult("CONNECT 33600"));
  EXPECT_TRUE(b.link.WaitForCall(&b.window, 2));
  EXPECT_EQ(b.link.waiting.load(), 0);
  auto events = b.link.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, "caller-connected");
  EXPECT_EQ(events[1].what, "log:CONNECT 33600");
  EXPECT_EQ(b.link.connectRate.load(), 33600u);
  EXPECT_GE(events[0].at, 40'000u);
  EXPECT_EQ(b.modem->Writes().size(), 3u);  // the set-up only
}

// A caller of this program sends its hello right behind its own CONNECT:
// what follows the answerer's CONNECT line is the identification's, whole.
TEST(ModemAnswer, BytesBehindConnectStayForTheIdentification) {
  std::string hello(256, '\0');
  for (size_t i = 0; i < hello.size(); ++i) hello[i] = char(i * 7 + 1);
  for (const std::string& before : {std::string(), ModemResult("RING") + ModemResult("RING")}) {
    ModemBench b;
    b.modem->SendAt(9000, before + ModemResult("CONNECT 33600") + hello);
    ASSERT_TRUE(b.link.WaitForCall(&b.window, 2));
    std::string got;
    uint8_t buf[512];
    for (int n; (n = b.link.port->Read(buf, int(sizeof buf))) > 0;) got.append(reinterpret_cast<char*>(buf), size_t(n));
    EXPECT_EQ(got, hello) << "after " << before.size() << " bytes of rings";
    EXPECT_EQ(b.link.LogLines(), (std::vector<std::string>{"CONNECT 33600"}));
  }
}

// A call that rings while the modem is reset and armed: a RING half a second
// after one set-up command, inside the second its reply is read in.
TEST(ModemAnswer, ACallRingingDuringTheSetUpIsAnswered) {
  struct Case {
    const char* ringsAfter;
    int32_t rings;
    std::vector<std::string> sent;
  } cases[] = {
      // The reset cleared the ring count: answered at once.
      {"ATZ", 2, {"ATZ", "AT&F", "ATS0=2", "ATA"}},
      {"AT&F", 1, {"ATZ", "AT&F", "ATS0=1", "ATA"}},
      // Armed by then: the modem counts it and picks up by itself, and a
      // command now would abort that.
      {"ATS0=2", 2, {"ATZ", "AT&F", "ATS0=2"}},
      // No rings set: nobody answers, as without the ring.
      {"ATZ", 0, {"ATZ", "AT&F", "ATS0=0"}},
  };
  for (const Case& c : cases) {
    ModemBench b;
    const std::string ringing = std::string(c.ringsAfter) + "\r";
    b.modem->beforeWrite = [&](const std::string& unit) {
      if (unit == ringing) b.modem->SendAt(b.clock.TickMs() + 500, ModemResult("RING"));
    };
    // The echo and the result of the answer in one read.
    b.modem->replies["ATA"] = "ATA\r" + ModemResult("CONNECT 33600");
    b.modem->SendAt(30'000, ModemResult("RING") + ModemResult("CONNECT 9600"));
    b.modem->onEmptyRead = [&] {  // a CONNECT missed would leave it polling for ever
      if (b.clock.TickMs() > 60'000) b.link.waiting = 0;
    };
    EXPECT_TRUE(b.link.WaitForCall(&b.window, c.rings)) << c.ringsAfter;
    EXPECT_EQ(b.modem->Commands(), c.sent) << c.ringsAfter;
    const bool answered = c.sent.back() == "ATA";
    EXPECT_EQ(b.link.LogLines(), std::vector<std::string>{answered ? "CONNECT 33600" : "CONNECT 9600"})
        << c.ringsAfter;
  }
}

// Rings set aside do not hide a reply that is wrong, nor make up for one.
TEST(ModemAnswer, ARingBesideAWrongSetUpReplyStillFailsIt) {
  for (const std::string& reply :
       {"AT&F\r" + ModemResult("RING") + ModemResult("ERROR"), ModemResult("RING") + ModemResult("OK"),
        "AT&F\r" + ModemResult("RI") + ModemResult("OK")}) {
    ModemBench b;
    b.modem->replies["AT&F"] = reply;
    EXPECT_FALSE(b.link.WaitForCall(&b.window, 2));
    EXPECT_EQ(b.modem->Commands(), (std::vector<std::string>{"ATZ", "AT&F"}));
  }
}

TEST(ModemAnswer, LooksAtTheFirst98BytesOfAPoll) {
  ModemBench b;
  std::string digits(200, '7');
  b.modem->SendAt(5000, "\r\nCONNECT " + digits);
  EXPECT_TRUE(b.link.WaitForCall(&b.window, 1));
  auto log = b.link.LogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "CONNECT " + digits.substr(0, 98 - 10));
}

TEST(ModemAnswer, RefusedSetUpCommandEndsItAndLeavesWaitingSet) {
  struct Case {
    const char* failing;
    bool echo;
    std::vector<std::string> sent;
  } cases[] = {
      {"ATZ", false, {"ATZ"}},
      {"AT&F", true, {"ATZ", "AT&F"}},
      {"ATS0=2", true, {"ATZ", "AT&F", "ATS0=2"}},
  };
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->echo = c.echo;
    if (c.echo) b.modem->replies[c.failing] = ModemResult("ERROR");
    EXPECT_FALSE(b.link.WaitForCall(&b.window, 2)) << c.failing;
    EXPECT_EQ(b.modem->Commands(), c.sent) << c.failing;
    EXPECT_EQ(b.link.waiting.load(), 1) << c.failing;
  }
}

TEST(ModemAnswer, ClearedWaitingEndsThePollWithinOneRound) {
  ModemBench b;
  int emptyReads = 0;
  uint64_t clearedAt = 0;
  b.modem->onEmptyRead = [&] {
    if (++emptyReads == 5) {
      b.link.waiting = 0;  // as Dial on the other thread does
      clearedAt = b.clock.TickMs();
    }
  };
  EXPECT_FALSE(b.link.WaitForCall(&b.window, 2));
  EXPECT_EQ(emptyReads, 5);
  EXPECT_EQ(b.clock.TickMs(), clearedAt);
  EXPECT_TRUE(b.link.Events().empty());
}

// A Dial asks for the modem (waiting cleared) just after a ring: once the
// modem has heard the rings it answers on, the caller's CONNECT is waited
// for and the caller is the answer thread's; before that count, or once
// the caller has hung up, the modem goes to the Dial within a poll. A
// pick-up that never connects is given up after its limit.
TEST(ModemAnswer, AClearedWaitWaitsForAPickUpUnderWay) {
  struct Case {
    const char* what;
    int32_t rings;
    std::vector<std::pair<uint64_t, std::string>> script;
    bool connected;
    uint64_t endsBy;  // virtual ms
  } cases[] = {
      {"picked up", 1, {{10'000, "RING"}, {12'000, "CONNECT 33600"}}, true, 13'000},
      {"rings short of the count", 2, {{10'000, "RING"}, {12'000, "CONNECT 33600"}}, false, 11'000},
      {"caller hung up", 1, {{10'000, "RING"}, {11'000, "NO CARRIER"}}, false, 12'000},
      {"never connects", 1, {{10'000, "RING"}}, false, 32'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModemBench b;
    for (const auto& [at, text] : c.script) b.modem->SendAt(at, ModemResult(text));
    b.modem->onEmptyRead = [&] {
      if (b.clock.TickMs() >= 10'500) b.link.waiting = 0;  // as Dial on the other thread does
    };
    EXPECT_EQ(b.link.WaitForCall(&b.window, c.rings), c.connected);
    EXPECT_LE(b.clock.TickMs(), c.endsBy);
    EXPECT_EQ(b.link.waiting.load(), 0);
    EXPECT_EQ(b.modem->Writes().size(), 3u) << "nothing typed after the set-up";
  }
}

// A caller rings the modem the answer side left armed just as a Dial takes
// it over (the wait called off, the dial's first pause running): the dial
// gives way without a command, which would drop that caller, and the next
// wait takes the call up as the modem picks it up, with no set-up either.
// A caller gone again, or a modem never armed, leaves the dial to go on.
TEST(ModemHandOver, ADialGivesWayToACallerRingingTheArmedModem) {
  const std::string hello = "hello\xff";
  struct Case {
    const char* what;
    bool armed;
    int32_t rings;
    std::string meanwhile;  // what the modem says during the dial's pause
    std::string after;      // and 3 s later
    bool gaveWay;
  } cases[] = {
      {"picking up", true, 1, ModemResult("RING"), ModemResult("CONNECT 33600") + hello, true},
      {"connected already", true, 1, ModemResult("RING") + ModemResult("CONNECT 33600") + hello, "", true},
      {"rings short of the count", true, 2, ModemResult("RING"), ModemResult("RING") + ModemResult("CONNECT 33600") + hello,
       true},
      {"caller gone", true, 1, ModemResult("RING") + ModemResult("NO CARRIER"), "", false},
      {"never armed", false, 1, ModemResult("RING"), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModemBench b;
    if (c.armed) {
      b.modem->onEmptyRead = [&] {
        if (b.clock.TickMs() >= 5000) b.link.waiting = 0;  // as the call thread does
      };
      ASSERT_FALSE(b.link.WaitForCall(&b.window, c.rings));
      b.modem->onEmptyRead = nullptr;
    }
    const size_t armedWith = b.modem->Writes().size();
    const uint64_t dialAt = b.clock.TickMs();
    b.modem->SendAt(dialAt + 1000, c.meanwhile);
    if (!c.after.empty()) b.modem->SendAt(dialAt + 4000, c.after);
    b.modem->dialScripts.push_back({{3000, "CONNECT 9600"}});
    EXPECT_EQ(b.link.Dial("5551234", 0, 1), !c.gaveWay);
    EXPECT_EQ(b.link.callerWaiting(), c.gaveWay);
    if (!c.gaveWay) {
      EXPECT_EQ(b.modem->CountCommands("ATD"), 1);
      continue;
    }
    EXPECT_EQ(b.modem->Writes().size(), armedWith) << "the dial typed a command";
    b.modem->onEmptyRead = [&] {  // a caller missed would leave it polling for ever
      if (b.clock.TickMs() > dialAt + 60'000) b.link.waiting = 0;
    };
    EXPECT_TRUE(b.link.WaitForCall(&b.window, c.rings));
    EXPECT_FALSE(b.link.callerWaiting());
    EXPECT_EQ(b.modem->Writes().size(), armedWith) << "the wait typed a command";
    EXPECT_EQ(b.link.LogLines(), std::vector<std::string>{"CONNECT 33600"});
    std::string got;
    uint8_t buf[64];
    for (int n; (n = b.link.port->Read(buf, int(sizeof buf))) > 0;) got.append(reinterpret_cast<char*>(buf), size_t(n));
    EXPECT_EQ(got, hello) << "the caller's first bytes";
  }
}

// Once the dial has typed its first command the modem no longer answers by
// itself: a caller that rings then (in the dial's set-up replies, or in
// the pause after a failed try) ends the dial, and the next wait answers
// it with ATA. A line set to answer nothing dials on.
TEST(ModemHandOver, ACallerRingingDuringTheDialEndsItAndIsAnswered) {
  struct Case {
    const char* what;
    int32_t rings;
    std::string ringAfter;  // the unit the ring follows, 500 ms on
    int nth;                // its how-manieth write
    uint32_t ringAfterMs;
    bool gaveWay;
  } cases[] = {
      {"in the reset's reply", 1, "ATZ\r", 2, 500, true},
      {"in the factory reset's reply", 2, "AT&F\r", 2, 500, true},
      {"in the pause after a busy try", 1, "ATDT5551234\r", 1, 6000, true},
      {"on a line that answers nothing", 0, "ATDT5551234\r", 1, 6000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModemBench b;
    b.modem->onEmptyRead = [&] {
      if (b.clock.TickMs() >= 5000) b.link.waiting = 0;  // as the call thread does
    };
    ASSERT_FALSE(b.link.WaitForCall(&b.window, c.rings));
    int seen = 0;
    b.modem->beforeWrite = [&](const std::string& unit) {
      if (unit == c.ringAfter && ++seen == c.nth) b.modem->SendAt(b.clock.TickMs() + c.ringAfterMs, ModemResult("RING"));
    };
    b.modem->dialScripts.push_back({{3000, "BUSY"}});
    b.modem->dialScripts.push_back({{3000, "BUSY"}});
    EXPECT_FALSE(b.link.Dial("5551234", 1, 1));
    EXPECT_EQ(b.link.callerWaiting(), c.gaveWay);
    if (!c.gaveWay) {
      EXPECT_EQ(b.modem->CountCommands("ATD"), 2);
      continue;
    }
    EXPECT_EQ(b.modem->Commands().back(), c.ringAfter.substr(0, c.ringAfter.size() - 1)) << "typed after the ring";
    EXPECT_LE(b.modem->CountCommands("ATD"), 1);
    const size_t before = b.modem->Writes().size();
    b.modem->replies["ATA"] = "ATA\r" + ModemResult("CONNECT 33600");
    const uint64_t waitAt = b.clock.TickMs();
    b.modem->onEmptyRead = [&] {  // a caller missed would leave it polling for ever
      if (b.clock.TickMs() > waitAt + 60'000) b.link.waiting = 0;
    };
    EXPECT_TRUE(b.link.WaitForCall(&b.window, c.rings));
    const std::vector<std::string> commands = b.modem->Commands();
    EXPECT_EQ(std::vector<std::string>(commands.begin() + long(before), commands.end()), std::vector<std::string>{"ATA"});
    EXPECT_EQ(b.link.LogLines().back(), "CONNECT 33600");
  }
}

// Lets a test hold one thread inside its first write to the modem.
class WriteGate {
 public:
  void Arm(FakeModem& modem) {
    modem.beforeWrite = [this](const std::string& unit) { Pass(unit); };
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, 30s, [&] { return held_; });
  }
  // True when a unit other than the held one was written within `limit`.
  bool OtherWriteWithin(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, limit, [&] { return passedWhileHeld_ > 0; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  void Pass(const std::string&) {
    std::unique_lock<std::mutex> lock(m_);
    if (!held_) {
      held_ = true;
      cv_.notify_all();
      cv_.wait(lock, [&] { return released_; });
      return;
    }
    if (!released_) {
      ++passedWhileHeld_;
      cv_.notify_all();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false, released_ = false;
  int passedWhileHeld_ = 0;
};

TEST(ModemHandOver, DialWaitsUntilAWaitForCallInItsSetUpHasReturned) {
  ModemBench b;
  b.modem->dialScripts.push_back({{3000, "CONNECT 33600"}});
  WriteGate gate;
  gate.Arm(*b.modem);
  bool answered = true, dialed = false;
  std::thread answer([&] { answered = b.link.WaitForCall(&b.window, 2); });
  ASSERT_TRUE(gate.WaitHeld());  // inside its first set-up command
  std::thread call([&] { dialed = b.link.Dial("5551234", 0, 1); });
  // Dial's 2 s pause passes at once in virtual time; it must then hold off.
  EXPECT_FALSE(gate.OtherWriteWithin(300ms));
  gate.Release();
  answer.join();
  call.join();
  EXPECT_FALSE(answered);
  EXPECT_TRUE(dialed);
  EXPECT_EQ(b.modem->Commands(), (std::vector<std::string>{"ATZ", "AT&F", "ATS0=2", "ATZ", "AT&F",
                                                           "ATDT5551234"}));
}

TEST(ModemHandOver, WaitForCallStartedDuringADialLeavesTheModemAlone) {
  ModemBench b;
  b.modem->dialScripts.push_back({{3000, "CONNECT"}});
  WriteGate gate;
  gate.Arm(*b.modem);
  bool dialed = false;
  std::thread call([&] { dialed = b.link.Dial("5551234", 0, 1); });
  ASSERT_TRUE(gate.WaitHeld());
  int polls = 0;  // a WaitForCall that re-armed itself would poll for ever
  b.modem->onEmptyRead = [&] {
    if (++polls == 100) b.link.waiting = 0;
  };
  EXPECT_FALSE(b.link.WaitForCall(&b.window, 2));
  EXPECT_EQ(polls, 0);
  EXPECT_EQ(b.link.waiting.load(), 0);
  gate.Release();
  call.join();
  EXPECT_TRUE(dialed);
  EXPECT_EQ(b.modem->Commands(), (std::vector<std::string>{"ATZ", "AT&F", "ATDT5551234"}));
}

}  // namespace
