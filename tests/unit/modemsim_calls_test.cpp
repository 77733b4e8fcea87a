// modemsim's exchange in virtual time: dialing, ringing and answering, busy
// and unanswered numbers, hang-ups, and the "+++" escape with its guards.
#include <gtest/gtest.h>

#include "tests/unit/modemsim_virtual_line.h"

namespace modemsim {
namespace {

// Plays calls between two or three simulated modems through typed bytes and virtual time, and
// checks what their terminals read and what state the modems reach. Tests type commands on a
// VirtualLine, move its clock with Wait or WaitFor, then compare the text from Take. WaitFor
// leaves the text it finds in place, while Take empties it, so a Take after setup keeps old echoes
// out of a later exact comparison. Times are measured from a NowMs read just before the dial. The
// constants index the configured number list, so kA is 1001, kB 1002 and kC 1003.
constexpr size_t kA = 0, kB = 1, kC = 2;

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  while (n-- > 0) out += text;
  return out;
}

VirtualLine ThreeModems() { return VirtualLine(VirtualLine::Modems({"1001", "1002", "1003"})); }

TEST(ModemsimCalls, DialRingsAndBothSidesConnectAfterTheHandshake) {
  VirtualLine line = ThreeModems();
  line.Type(kB, "ATS0=1\r");
  // Drops the echo and OK of ATS0, so that the callee's text compared at the end starts with RING.
  line.Take(kB);
  int64_t dialed = line.NowMs();
  line.Type(kA, "ATDT1002\r");
  // The dialing program checks that only the echo arrives in the next second.
  line.Wait(1900);
  // At 1900 ms the first ring is still 100 ms away, so the exact match proves that nothing but the
  // echo came before it.
  EXPECT_EQ(line.Take(kA), "ATDT1002\r");
  EXPECT_EQ(line.WaitFor(kA, "RINGING", 1000) - dialed, 2000);
  // A limit of 0 leaves no time to pass: the callee's RING must be there at the same instant as
  // the caller's RINGING.
  EXPECT_EQ(line.WaitFor(kB, "RING", 0) - dialed, 2000);
  EXPECT_EQ(line.WaitFor(kA, "CONNECT", 10000) - dialed, 4000);
  EXPECT_EQ(line.Take(kA), "\r\nRINGING\r\n\r\nCONNECT 33600\r\n");
  EXPECT_EQ(line.Take(kB), "\r\nRING\r\n\r\nCONNECT 33600\r\n");
  EXPECT_EQ(line.State(kA), ModemState::kOnline);
  EXPECT_EQ(line.State(kB), ModemState::kOnline);
}

TEST(ModemsimCalls, CalleeAnswersAfterS0RingsAndCallerSeesAtMostTheRingingLimit) {
  struct Case {
    // A ringingLimit of -1 sets no limit and 0 silences the notices. The row {8, 7} matters to a
    // dialer that gives up on an eighth RINGING, as Dial does: the callee rings eight times but
    // the caller is told of seven.
    int s0, ringingLimit;
    int rings, ringingNotices;
  } cases[] = {{1, -1, 1, 1}, {3, -1, 3, 3}, {3, 1, 3, 1}, {8, 7, 8, 7}, {2, 0, 2, 0}};
  for (const Case& c : cases) {
    Config config = VirtualLine::Modems({"1001", "1002"});
    config.ringing = c.ringingLimit;
    config.connectSpeed = "28800";
    VirtualLine line(config);
    line.Type(kB, "ATS0=" + std::to_string(c.s0) + "\r");
    line.Take(kB);
    int64_t dialed = line.NowMs();
    line.Type(kA, "ATDT1002\r");
    // The first ring comes at 2000 ms, further ones 1000 ms apart, and the handshake takes 2000 ms
    // after the last. With s0 = 3 that is 2000 + 2000 + 2000 = 6000 ms.
    EXPECT_EQ(line.WaitFor(kA, "CONNECT 28800", 60000) - dialed, 2000 + (c.s0 - 1) * 1000 + 2000) << c.s0;
    std::string caller = line.Take(kA), callee = line.Take(kB);
    auto count = [](const std::string& text, const std::string& what) {
      int n = 0;
      for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(callee, "\r\nRING\r\n"), c.rings) << c.s0;
    EXPECT_EQ(count(caller, "RINGING"), c.ringingNotices) << c.s0;
    // S1 holds the callee's ring count, and still does once the call is connected.
    EXPECT_EQ(line.exchange().ModemAt(kB).Register(1), c.rings);
  }
}

TEST(ModemsimCalls, UnansweredCallGivesNoAnswerAndFreesTheCallee) {
  struct Case {
    bool neverAnswer;
    const char* setup;
  } cases[] = {{false, "ATS0=0\r"}, {true, "ATS0=1\r"}};
  for (const Case& c : cases) {
    Config config = VirtualLine::Modems({"1001", "1002"});
    config.noAnswerAfterS = 5;
    config.modems[kB].neverAnswer = c.neverAnswer;
    VirtualLine line(config);
    // In the second row S0=1 would answer on the first ring, so the unanswered call shows that
    // neverAnswer wins over S0.
    line.Type(kB, c.setup);
    int64_t dialed = line.NowMs();
    line.Type(kA, "ATDT1002\r");
    EXPECT_EQ(line.WaitFor(kA, "NO ANSWER", 60000) - dialed, 5000);
    // Rings at 2, 3 and 4 s; none at 5 s beside the NO ANSWER.
    EXPECT_EQ(line.Take(kA), "ATDT1002\r" + Repeat("\r\nRINGING\r\n", 3) + "\r\nNO ANSWER\r\n");
    EXPECT_EQ(line.State(kB), ModemState::kCommand);
    line.Type(kB, "ATDT1001\r");  // the callee's line is free again
    // The RING lines left from the first call cannot satisfy this wait, since RING followed by a
    // line end does not contain RINGING. Getting RINGING rather than BUSY shows that both lines
    // are free.
    EXPECT_GE(line.WaitFor(kB, "RINGING", 5000), 0);
  }
}

TEST(ModemsimCalls, AtaAnswersARingingCall) {
  VirtualLine line = ThreeModems();
  line.Type(kA, "ATDT1002\r");
  ASSERT_GE(line.WaitFor(kB, "RING", 5000), 0);
  line.Type(kB, "ATA\r");
  // ATA changes the state at once; CONNECT follows only after the handshake.
  EXPECT_EQ(line.State(kB), ModemState::kAnswering);
  EXPECT_GE(line.WaitFor(kA, "CONNECT", 5000), 0);
  EXPECT_GE(line.WaitFor(kB, "CONNECT", 0), 0);
}

TEST(ModemsimCalls, EngagedNumbersGiveBusy) {
  struct Case {
    const char* name;
    bool busyFlag;
    const char* number;
    bool calleeInCall, calleeOffHook, calleeRinging;
  } cases[] = {
      {"busy flag", true, "1002", false, false, false},
      {"own number", false, "1001", false, false, false},
      {"in a call", false, "1002", true, false, false},
      {"off hook", false, "1002", false, true, false},
      {"ringing for another", false, "1002", false, false, true},
  };
  for (const Case& c : cases) {
    Config config = VirtualLine::Modems({"1001", "1002", "1003"});
    config.modems[kB].busy = c.busyFlag;
    VirtualLine line(config);
    if (c.calleeInCall) {
      // The third modem makes the engaging call, so kA itself stays idle and BUSY can only be
      // about the callee.
      ASSERT_TRUE(line.Connect(kC, kB, "1002"));
    }
    if (c.calleeOffHook) line.Type(kB, "ATH1\r");
    // No Wait separates this dial from kA's, so the callee must count as engaged from the moment
    // it is called.
    if (c.calleeRinging) line.Type(kC, "ATDT1002\r");
    line.Take(kA);
    int64_t dialed = line.NowMs();
    line.Type(kA, std::string("ATDT") + c.number + "\r");
    // BUSY comes at 2000 ms, when a free number would have given its first RINGING.
    EXPECT_EQ(line.WaitFor(kA, "\r\nBUSY\r\n", 10000) - dialed, 2000) << c.name;
    EXPECT_EQ(line.Take(kA), std::string("ATDT") + c.number + "\r\r\nBUSY\r\n") << c.name;
    EXPECT_EQ(line.State(kA), ModemState::kCommand) << c.name;
  }
}

TEST(ModemsimCalls, UnknownNumberGivesNoCarrierAfterTheTimeOut) {
  Config config = VirtualLine::Modems({"1001"});
  config.noAnswerAfterS = 7;
  VirtualLine line(config);
  int64_t dialed = line.NowMs();
  // Pulse dialing, the space and the hyphen must all be accepted, and the echo keeps them as
  // typed.
  line.Type(kA, "ATDP 555-0199\r");
  // An unknown number uses up the whole noAnswerAfterS, here 7 s, and differs from an unanswered
  // one only in its result text.
  EXPECT_EQ(line.WaitFor(kA, "NO CARRIER", 60000) - dialed, 7000);
  EXPECT_EQ(line.Take(kA), "ATDP 555-0199\r\r\nNO CARRIER\r\n");
}

TEST(ModemsimCalls, AKeyAbortsADialAndTheCalleeStopsRinging) {
  VirtualLine line = ThreeModems();
  line.Type(kA, "ATDT1003\r\n");  // a line feed after the command is no key
  line.Wait(100);
  EXPECT_EQ(line.State(kA), ModemState::kDialing);
  line.Type(kA, "ATH\r");
  // The A of ATH is the key that aborts the dial and is swallowed without echo. The remaining TH
  // is echoed as a command line, but without the AT prefix it gets no result.
  EXPECT_EQ(line.Take(kA), "ATDT1003\r\r\nNO CARRIER\r\nTH\r");
  EXPECT_EQ(line.State(kC), ModemState::kCommand);

  // The carriage return after TH has ended that line, so this command starts on an empty one.
  line.Type(kA, "ATDT1002\r");
  ASSERT_GE(line.WaitFor(kB, "RING", 5000), 0);
  line.Type(kA, "x");
  EXPECT_EQ(line.Take(kA), "ATDT1002\r\r\nRINGING\r\n\r\nNO CARRIER\r\n");
  EXPECT_EQ(line.State(kB), ModemState::kCommand);
  // Rings come a second apart, so three seconds would show any that outlived the abort.
  line.Wait(3000);
  EXPECT_EQ(line.Take(kB), "\r\nRING\r\n");  // no further rings
}

// The terminal's own hang-up: 1 s silence, "+++", 1 s silence, "ATH", "ATZ".
TEST(ModemsimCalls, EscapeAndHangUpTellTheOtherSideNoCarrier) {
  VirtualLine line = ThreeModems();
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  // The guard second is counted from this data, and no echo of it may show in kA's text while
  // online.
  line.Type(kA, "data");
  line.Wait(1000);
  line.Type(kA, "+++");
  line.Wait(1000);
  EXPECT_EQ(line.Take(kA), "\r\nOK\r\n");
  EXPECT_EQ(line.State(kA), ModemState::kOnlineCommand);
  line.Type(kA, "ATH\r");
  EXPECT_EQ(line.Take(kA), "ATH\r\r\nOK\r\n");
  // The pluses reach the far side too: they are passed on as typed, before the silence after them
  // can show that they were an escape.
  EXPECT_EQ(line.Take(kB), "data+++\r\nNO CARRIER\r\n");
  line.Type(kA, "ATZ\r");
  EXPECT_EQ(line.Take(kA), "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(line.State(kA), ModemState::kCommand);
  EXPECT_EQ(line.State(kB), ModemState::kCommand);
}

// The guard is a little looser than a full second: 905 ms passes, 500 ms before or 300 ms after
// does not. Pluses may lie 400 ms apart but not 1100 ms.
TEST(ModemsimCalls, EscapeNeedsItsGuardTimes) {
  struct Case {
    const char* name;
    int before, between, after;  // ms of silence around and between the pluses
    bool escapes;
  } cases[] = {
      {"exact guards", 1000, 0, 1000, true},
      {"scheduling slack", 905, 0, 905, true},
      {"pluses typed slowly", 1000, 400, 1000, true},
      {"too soon after data", 500, 0, 1000, false},
      {"pluses too far apart", 1000, 1100, 1000, false},
      {"data inside the guard after", 1000, 0, 300, false},
  };
  for (const Case& c : cases) {
    VirtualLine line = ThreeModems();
    ASSERT_TRUE(line.Connect(kA, kB, "1002"));
    line.Type(kA, "x");
    line.Wait(c.before);
    for (int i = 0; i < 3; ++i) {
      line.Type(kA, "+");
      // No pause follows the third plus here, so the silence after it is exactly the row's after
      // value.
      if (i < 2) line.Wait(c.between);
    }
    line.Wait(c.after);
    // Only the 300 ms row comes here: y breaks the guard, and the two further seconds of silence
    // must not turn the old pluses into an escape.
    if (c.after < 900) {
      line.Type(kA, "y");
      line.Wait(2000);
    }
    EXPECT_EQ(line.Take(kA).find("OK") != std::string::npos, c.escapes) << c.name;
    EXPECT_EQ(line.State(kA), c.escapes ? ModemState::kOnlineCommand : ModemState::kOnline) << c.name;
  }
}

TEST(ModemsimCalls, FourPlusesAreData) {
  VirtualLine line = ThreeModems();
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  line.Wait(1000);
  // Both guards are kept, so the fourth plus is the sole reason that this is no escape.
  line.Type(kA, "++++");
  line.Wait(2000);
  EXPECT_EQ(line.Take(kA), "");
  EXPECT_EQ(line.Take(kB), "++++");
}

TEST(ModemsimCalls, AtoReturnsOnlineAndDataWhileHeldIsNotHeard) {
  VirtualLine line = ThreeModems();
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  line.Wait(1000);
  line.Type(kA, "+++");
  line.Wait(1000);
  line.Take(kA);
  line.Type(kB, "lost");
  line.Wait(100);
  EXPECT_EQ(line.Take(kA), "");
  line.Type(kA, "ATO\r");
  // The exact match also shows that the text sent while the call was held is dropped, not
  // delivered late on return.
  EXPECT_EQ(line.Take(kA), "ATO\r\r\nCONNECT 33600\r\n");
  line.Type(kB, "kept");
  line.Wait(100);
  EXPECT_EQ(line.Take(kA), "kept");
}

TEST(ModemsimCalls, ClosedPortEndsTheCallAndTheModemServesTheNextProgram) {
  VirtualLine line = ThreeModems();
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  line.Close(kB);
  EXPECT_EQ(line.Take(kA), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(line.State(kB), ModemState::kCommand);
  // Nothing is said to a closed port.
  line.Type(kA, "ATDT1002\r");
  // Long enough for several rings to fall due while the port is closed.
  line.Wait(5000);
  EXPECT_EQ(line.Take(kB), "");
  // Aborts the dial, so the callee is idle again before its port reopens.
  line.Type(kA, "x");
  line.exchange().PortOpened(kB, line.Now());
  line.Type(kB, "ATZ\r");
  EXPECT_EQ(line.Take(kB), "ATZ\r\r\nOK\r\n");
}

// A helper can dial, close the device and leave the call to a program that
// opens it next (sz, rz), if told by AT&D0 to ignore the close.
TEST(ModemsimCalls, AmpersandDSaysWhatClosingThePortDoes) {
  struct Case {
    const char* setting;
    ModemState afterClose;
    bool otherSideLosesCarrier;
    const char* atZ;  // what ATZ says after reopening: shows whether ATE0 survived
  } cases[] = {
      {"AT&D0E0\r", ModemState::kOnline, false, "\r\nOK\r\n"},
      {"AT&D1E0\r", ModemState::kOnlineCommand, false, "\r\nOK\r\n"},
      {"AT&D2E0\r", ModemState::kCommand, true, "\r\nOK\r\n"},
      {"AT&D3E0\r", ModemState::kCommand, true, "ATZ\r\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    VirtualLine line = ThreeModems();
    // The setting has to go in before Connect, because once online the same bytes would be data
    // for the far side.
    line.Type(kA, c.setting);
    ASSERT_TRUE(line.Connect(kA, kB, "1002"));
    line.Close(kA);
    line.Type(kB, "while closed");
    line.Wait(100);
    EXPECT_EQ(line.State(kA), c.afterClose) << c.setting;
    EXPECT_EQ(line.Take(kB).find("NO CARRIER") != std::string::npos, c.otherSideLosesCarrier) << c.setting;
    line.exchange().PortOpened(kA, line.Now());
    EXPECT_EQ(line.Take(kA), "") << c.setting;  // what came while closed is gone
    if (c.afterClose == ModemState::kOnline) {
      line.Type(kB, "after");
      line.Wait(100);
      EXPECT_EQ(line.Take(kA), "after");
    } else if (c.afterClose == ModemState::kOnlineCommand) {
      line.Type(kA, "ATO\r");
      // ATO is not echoed, so E0 has outlived the close.
      EXPECT_EQ(line.Take(kA), "\r\nCONNECT 33600\r\n");
    } else {
      line.Type(kA, "ATZ\r");
      // Both settings end the call, but AT&D3 also resets the modem: its echo is back on, while
      // after AT&D2 the ATE0 still holds.
      EXPECT_EQ(line.Take(kA), c.atZ) << c.setting;
    }
  }
}

// DTR lowered with the port open (a pty's B0 speed): the call ends as on a
// close, and no call is picked up until DTR is raised again.
TEST(ModemsimCalls, DtrDroppedEndsTheCallAndHoldsOffAnswering) {
  VirtualLine line = ThreeModems();
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  // Here true means that DTR is dropped, and false further down that it is raised.
  line.exchange().DtrChanged(kA, true, line.Now());
  line.Wait(100);
  EXPECT_EQ(line.State(kA), ModemState::kCommand);
  EXPECT_EQ(line.Take(kB), "\r\nNO CARRIER\r\n");
  line.Type(kA, "ATS0=1\r");
  // Commands are still taken and answered with DTR low; only answering is held off.
  EXPECT_EQ(line.Take(kA), "ATS0=1\r\r\nOK\r\n");
  line.Type(kC, "ATDT1001\r");
  EXPECT_GE(line.WaitFor(kA, "RING", 5000), 0);
  line.Wait(3000);
  // With S0=1 the first ring would have been answered, and three seconds later the modem would no
  // longer be ringing.
  EXPECT_EQ(line.State(kA), ModemState::kRinging);
  line.exchange().DtrChanged(kA, false, line.Now());
  EXPECT_GE(line.WaitFor(kA, "CONNECT", 5000), 0);
}

TEST(ModemsimCalls, ClosedPortDoesNotAnswer) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.noAnswerAfterS = 6;
  VirtualLine line(config);
  line.Type(kB, "ATS0=1\r");
  line.Close(kB);
  line.Type(kA, "ATDT1002\r");
  // An open port with S0=1 would connect after the first ring; here the call must run to its 6 s
  // limit.
  EXPECT_GE(line.WaitFor(kA, "NO ANSWER", 10000), 0);
}

TEST(ModemsimCalls, CallerClosingWhileDialingFreesTheCallee) {
  VirtualLine line = ThreeModems();
  line.Type(kA, "ATDT1002\r");
  // Half a second is well before the first ring at 2 s, so the callee has been called but has
  // heard nothing yet.
  line.Wait(500);
  line.Close(kA);
  EXPECT_EQ(line.State(kB), ModemState::kCommand);
  line.Wait(5000);
  // The wait runs past the time of the first ring, so the empty text shows that the pending ring
  // was cancelled too.
  EXPECT_EQ(line.Take(kB), "");
}

}  // namespace
}  // namespace modemsim
