// AT exchanges against a scripted modem in virtual time: the escape, command
// units, reply matching and clean-up, result lines and hang-up.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fake_modem.h"

using namespace brenko;

namespace {

TEST(ModemExchange, EscapeIsThreeBytesInsideTwoSecondsOfSilence) {
  ModemBench b;
  // Five seconds of silence have already passed, yet the escape waits its own full second before
  // writing: 5000 + 1000 = 6000, and one more second after it gives 7000.
  b.clock.SleepMs(5000);
  // The result is the number of bytes written. The escape gets no carriage return, so it is 3,
  // while "ATH" below counts its carriage return and gives 4.
  EXPECT_EQ(b.link.SendCommand("+++"), 3);
  auto writes = b.modem->Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes, "+++");
  EXPECT_EQ(writes[0].at, 6000u);
  EXPECT_EQ(b.clock.TickMs(), 7000u);
}

TEST(ModemExchange, CommandIsOneUnitEndingInOneCarriageReturn) {
  ModemBench b;
  EXPECT_EQ(b.link.SendCommand("ATH"), 4);
  auto writes = b.modem->Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes, "ATH\r");
  // An ordinary command has no guard times, so sending it takes no virtual time; the waiting for a
  // reply belongs to SendAndExpect.
  EXPECT_EQ(b.clock.TickMs(), 0u);
}

// A modem that lost its carrier during a transfer has echoed the sender's
// frames: kilobytes wait in the input when the next command goes.
TEST(ModemExchange, InputWaitingBeforeACommandIsNotTakenForItsReply) {
  struct Case {
    const char* command;
    ExpectMode mode;
    uint32_t staleAfterMs;  // when the stale bytes arrive, after the call
  } cases[] = {
      {"ATZ", EXPECT_ECHO_OK, 0},
      {"ATDT555", EXPECT_ECHO, 0},
      {"+++", EXPECT_OK, 0},
      {"+++", EXPECT_OK, 900},  // still arriving in the escape's guard second
  };
  // Old input has to be dropped right before the write. In the last case the bytes arrive 900 ms
  // into the call and "+++" goes out at 1000 ms, so clearing the input only on entry would leave
  // them in front of the OK and spoil the match.
  for (const Case& c : cases) {
    ModemBench b;
    b.clock.SleepMs(5000);
    b.modem->SendAt(b.clock.TickMs() + c.staleAfterMs, ModemResult("NO CARRIER") + std::string(4096, '\x12'));
    EXPECT_TRUE(b.link.SendAndExpect(c.command, c.mode)) << c.command << " " << c.staleAfterMs;
  }
}

// What is left after the clean-up must equal the expected text exactly, with no search inside it.
// "\r\nA\rT\nZ\r\r\nO\n\rK\r\n" becomes "ATZOK" and passes; "ATDT555" followed by BUSY becomes
// "ATDT555BUSY" and fails where only the echo is allowed; with echo on, "AT" yields "ATOK", which
// is not the bare OK.
TEST(ModemExchange, ReplyMustMatchAfterCarriageReturnsAndLineFeedsAreDropped) {
  struct Case {
    const char* name;
    const char* command;
    ExpectMode mode;
    bool echo;
    const char* reply;  // exact bytes; null: the modem's usual answer
    uint32_t replyDelayMs;
    bool expected;
  } cases[] = {
      {"echo and OK", "ATZ", EXPECT_ECHO_OK, true, nullptr, 20, true},
      {"echo off", "ATZ", EXPECT_ECHO_OK, false, nullptr, 20, false},
      {"CR and LF anywhere", "ATZ", EXPECT_ECHO_OK, true, "\r\nA\rT\nZ\r\r\nO\n\rK\r\n", 20, true},
      {"case counts", "ATZ", EXPECT_ECHO_OK, true, "atz\r\r\nok\r\n", 20, false},
      {"numeric result", "ATZ", EXPECT_ECHO_OK, true, "ATZ\r0\r", 20, false},
      {"result after the second", "ATZ", EXPECT_ECHO_OK, true, nullptr, 1100, false},
      {"error", "AT&F", EXPECT_ECHO_OK, true, "AT&F\r\r\nERROR\r\n", 20, false},
      {"echo alone", "ATDT555", EXPECT_ECHO, true, nullptr, 20, true},
      {"echo then a result", "ATDT555", EXPECT_ECHO, true, "ATDT555\r\r\nBUSY\r\n", 20, false},
      {"OK alone, echo on", "AT", EXPECT_OK, true, nullptr, 20, false},
      {"OK alone, echo off", "AT", EXPECT_OK, false, nullptr, 20, true},
      {"nothing at all", "ATZ", EXPECT_ECHO_OK, true, "", 20, false},
  };
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->echo = c.echo;
    b.modem->replyDelayMs = c.replyDelayMs;
    // An empty string is a reply too, one that sends nothing; only null leaves the modem its usual
    // answer.
    if (c.reply) b.modem->replies[c.command] = c.reply;
    EXPECT_EQ(b.link.SendAndExpect(c.command, c.mode), c.expected) << c.name;
    // The reply second is waited out in full even when a matching answer came after 20 ms. That is
    // how a late BUSY after the dial echo is still noticed.
    EXPECT_GE(b.clock.TickMs(), 1000u) << c.name;
    EXPECT_EQ(b.modem->Commands(), std::vector<std::string>{c.command}) << c.name;
  }
}

// One second before the escape, one after it, and one for the reply.
TEST(ModemExchange, EscapeExchangeTakesThreeSeconds) {
  ModemBench b;
  EXPECT_TRUE(b.link.SendAndExpect("+++", EXPECT_OK));
  EXPECT_GE(b.clock.TickMs(), 3000u);
}

// The cut comes first and the clean-up second: ten carriage returns and 244 of the x's fill the
// 254 bytes, so 244 characters remain. The other order would leave 254. A zero byte ends the text,
// and the explicit length 5 keeps that byte inside the sent string.
TEST(ModemExchange, ReplyIsCutToItsFirst254BytesBeforeCleanUp) {
  struct Case {
    std::string sent;
    std::string text;
  } cases[] = {
      {std::string(300, 'x'), std::string(254, 'x')},
      {std::string(10, '\r') + std::string(300, 'x'), std::string(244, 'x')},
      {"\r\nNO CARRIER\r\n", "NO CARRIER"},
      {std::string("AB\0CD", 5), "AB"},
  };
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->SendAt(0, c.sent);
    // Room for 254 characters and the terminator, the least a caller may pass. The fill below
    // makes a missing terminator visible.
    char text[255];
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(b.link.ReadModemLine(text), int(c.text.size()));
    EXPECT_EQ(std::string(text), c.text);
  }
}

TEST(ModemExchange, ResultLineWaitsThroughSilence) {
  ModemBench b;
  b.modem->SendAt(30'000, ModemResult("NO CARRIER"));
  char text[255];
  EXPECT_EQ(b.link.ReadModemLine(text), 10);
  EXPECT_STREQ(text, "NO CARRIER");
  EXPECT_GE(b.clock.TickMs(), 30'000u);
  // A line that arrives in time is only returned; logging it is left to the caller.
  EXPECT_TRUE(b.link.LogLines().empty());
}

TEST(ModemExchange, ResultLineGivesUpAfterTheDialLimitAndSaysSo) {
  ModemBench b;
  b.clock.SleepMs(1000);
  // Sent a minute past the limit counted from time 0. The call starts at 1000, so the text is
  // still 59 s too late.
  b.modem->SendAt(kDialResultLimitMs + 60'000, ModemResult("CONNECT"));
  char text[255] = "junk";
  // A timeout returns 0 and empties the buffer, so a caller cannot take old contents for a result.
  EXPECT_EQ(b.link.ReadModemLine(text), 0);
  EXPECT_STREQ(text, "");
  uint64_t waited = b.clock.TickMs() - 1000;
  EXPECT_GE(waited, kDialResultLimitMs);
  EXPECT_LT(waited, kDialResultLimitMs + 1000);
  EXPECT_EQ(b.link.LogLines().size(), 1u);
}

TEST(ModemExchange, HangUpSendsEscapeHangUpAndReset) {
  ModemBench b;
  EXPECT_TRUE(b.link.HangUp());
  EXPECT_EQ(b.modem->Commands(), (std::vector<std::string>{"+++", "ATH", "ATZ"}));
  // The escape's OK comes a second after it, ATH's and ATZ's 20 ms after
  // theirs: each is taken as it comes, with no fixed second behind it.
  EXPECT_GE(b.clock.TickMs(), 2040u);
  EXPECT_LT(b.clock.TickMs(), 2500u);
}

std::vector<std::string> Labels(const std::vector<FakeModem::Written>& line) {
  std::vector<std::string> out;
  for (const auto& w : line) out.push_back(w.bytes);
  return out;
}

uint64_t TimeOf(const std::vector<FakeModem::Written>& line, const std::string& label) {
  for (const auto& w : line)
    if (w.bytes == label) return w.at;
  ADD_FAILURE() << "no " << label;
  return 0;
}

// The last frames still wait behind flow control when the call is given
// up: the guard second begins only once they are on the line.
TEST(ModemExchange, HangUpEscapesOnlyOnceTheQueuedOutputHasGone) {
  ModemBench b;
  b.clock.SleepMs(5000);
  b.modem->drainMs = 3000;
  ASSERT_EQ(b.link.port->Write(reinterpret_cast<const uint8_t*>("frame"), 5), 5);
  b.modem->drainMs = 0;
  EXPECT_TRUE(b.link.HangUp());
  auto line = b.modem->Line();
  EXPECT_EQ(Labels(line), (std::vector<std::string>{"frame", "drained", "+++", "ATH", "ATZ"}));
  EXPECT_EQ(TimeOf(line, "drained"), 8000u);
  EXPECT_EQ(TimeOf(line, "+++"), 9000u);
  // ATH follows the modem's OK, which comes a second after the escape.
  EXPECT_GE(TimeOf(line, "ATH"), 10000u);
}

// The modem's OK may follow what the far station sent in the guard second,
// and may come later than that second.
TEST(ModemExchange, HangUpWaitsForTheEscapesOk) {
  struct Case {
    const char* name;
    std::string bytes;
    uint64_t at;  // the escape goes at 1000
    bool answered;
  } cases[] = {
      {"far station's data first", "\x12\x34" + std::string(300, 'd') + ModemResult("OK"), 1900, true},
      {"late", ModemResult("OK"), 3500, true},
      {"too late", ModemResult("OK"), 4500, false},
      {"data after the OK", ModemResult("OK") + "more", 2000, false},
  };
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->replies["+++"] = "";
    b.modem->SendAt(c.at, c.bytes);
    EXPECT_EQ(b.link.HangUp(), c.answered) << c.name;
    EXPECT_EQ(b.modem->CountCommands("ATH"), c.answered ? 1 : 0) << c.name;
    EXPECT_EQ(b.modem->Line().back().bytes, c.answered ? "ATZ" : "DTR high") << c.name;
  }
}

// Whatever HangUp would type after an escape the modem did not take goes to
// the far station as data: DTR ends the call instead.
TEST(ModemExchange, HangUpDropsDtrWhenTheCallMayStillBeUp) {
  struct Case {
    const char* failing;
    const char* reply;
    std::vector<std::string> line;
  } cases[] = {
      {"+++", "\r\nERROR\r\n", {"drained", "+++", "DTR low", "DTR high"}},
      {"+++", "", {"drained", "+++", "DTR low", "DTR high"}},
      {"+++", "\r\nOK\r\nNO CARRIER\r\n", {"drained", "+++", "DTR low", "DTR high"}},
      {"ATH", "ATH\r\r\nERROR\r\n", {"drained", "+++", "ATH", "DTR low", "DTR high"}},
      // The call is over once ATH is answered.
      {"ATZ", "", {"drained", "+++", "ATH", "ATZ"}},
  };
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->replies[c.failing] = c.reply;
    EXPECT_FALSE(b.link.HangUp()) << c.failing;
    auto line = b.modem->Line();
    EXPECT_EQ(Labels(line), c.line) << c.failing << " " << c.reply;
    if (Labels(line).back() == "DTR high") {
      EXPECT_GE(TimeOf(line, "DTR high") - TimeOf(line, "DTR low"), 500u) << c.failing;
    }
  }
}

TEST(ModemExchange, HangUpWithoutDtrControlGivesUpAfterTheEscape) {
  ModemBench b;
  b.modem->hasDtr = false;
  b.modem->replies["+++"] = "";
  EXPECT_FALSE(b.link.HangUp());
  EXPECT_EQ(Labels(b.modem->Line()), (std::vector<std::string>{"drained", "+++"}));
}

// Past the escape only our own modem reads what we type: its replies are
// waited for up to a generous limit, and one that never comes ends the
// call by DTR.
TEST(ModemExchange, HangUpWaitsForTheModemsRepliesWithinTheirLimits) {
  struct Case {
    const char* name;
    uint32_t replyDelayMs;
    std::map<std::string, std::string> replies;
    bool hungUp;
    std::vector<std::string> line;
  } cases[] = {
      {"late ATH and ATZ", 3000, {}, true, {"drained", "+++", "ATH", "ATZ"}},
      {"ATH's OK never comes", 20, {{"ATH", "ATH\r"}}, false, {"drained", "+++", "ATH", "DTR low", "DTR high"}},
      {"ATH's OK later than the limit", 6000, {}, false, {"drained", "+++", "ATH", "DTR low", "DTR high"}},
  };
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->replyDelayMs = c.replyDelayMs;
    b.modem->replies = c.replies;
    EXPECT_EQ(b.link.HangUp(), c.hungUp) << c.name;
    auto line = b.modem->Line();
    EXPECT_EQ(Labels(line), c.line) << c.name;
    if (c.hungUp) {
      EXPECT_GE(TimeOf(line, "ATZ") - TimeOf(line, "ATH"), c.replyDelayMs) << c.name;
      EXPECT_LT(TimeOf(line, "ATZ") - TimeOf(line, "ATH"), c.replyDelayMs + 500) << c.name;
    } else {
      EXPECT_GE(TimeOf(line, "DTR low") - TimeOf(line, "ATH"), 5000u) << c.name;
      EXPECT_LT(TimeOf(line, "DTR low") - TimeOf(line, "ATH"), 6000u) << c.name;
    }
  }
}

}  // namespace
