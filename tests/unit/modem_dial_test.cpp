// Dialing against a scripted modem in virtual time: tries, pauses, the
// "Повторная попытка" lines, the RINGING counter and the dial command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fake_modem.h"

using namespace brenko;

namespace {

using Script = std::vector<FakeModem::Result>;

// Each entry of dialScripts answers one dial command, so pushing this one-result script makes a
// single try fail.
const Script kBusy = {{3000, "BUSY"}};

// Gives n + 1 results: Ringing(7, "CONNECT 33600") is seven RINGING notices and then the CONNECT.
Script Ringing(int n, const std::string& last) {
  Script s(size_t(n), FakeModem::Result{4000, "RINGING"});
  s.push_back({4000, last});
  return s;
}

// Compares whole lines, so "CONNECT 33600" is not counted when it is only part of a longer log
// line.
int Count(const std::vector<std::string>& lines, const std::string& text) {
  return int(std::count(lines.begin(), lines.end(), text));
}

TEST(ModemDial, FailedTriesEachEndWithTenSecondsAndARetryLine) {
  // The argument counts the tries after the first one: 2 gives three tries, while 0 and -1 both
  // give just one.
  struct Case {
    int32_t attempts;
    int tries;
  } cases[] = {{-1, 1}, {0, 1}, {2, 3}};
  for (const Case& c : cases) {
    ModemBench b;
    // Four scripts are one more than the largest case uses, so a surplus try would also get BUSY
    // and show up in the ATD count.
    for (int i = 0; i < 4; ++i) b.modem->dialScripts.push_back(kBusy);
    EXPECT_FALSE(b.link.Dial("5551234", c.attempts, 1)) << c.attempts;
    EXPECT_EQ(b.modem->CountCommands("ATD"), c.tries) << c.attempts;
    auto events = b.link.Events();
    // Each try logs its reason and then the retry line, the last try included, though no dial
    // follows it: three tries make six events. The size is asserted first because back() below
    // needs a non-empty list.
    ASSERT_EQ(int(events.size()), 2 * c.tries) << c.attempts;
    for (size_t i = 0; i < events.size(); ++i)
      EXPECT_EQ(events[i].what, i % 2 ? "log:Повторная попытка" : "log:Ответ модема: BUSY");
    // 2 s before the first command; in each try two exchanges of 1 s, the
    // busy signal 3 s after the dial command, then the 10 s pause.
    EXPECT_GE(b.clock.TickMs(), 2000u + uint64_t(c.tries) * (2000 + 3000 + 10000)) << c.attempts;
    // The last pause comes before the return, and its line after the pause.
    EXPECT_EQ(events.back().at, b.clock.TickMs());
    // The last write is the final try's dial command. If the pause after the last try were
    // dropped, this gap would be only about the 3 s of the busy signal.
    EXPECT_GE(events.back().at, b.modem->Writes().back().at + 10000);
  }
}

TEST(ModemDial, FirstCommandComesTwoSecondsAfterTheCall) {
  ModemBench b;
  b.modem->dialScripts.push_back({{5000, "CONNECT"}});
  EXPECT_TRUE(b.link.Dial("1", 0, 1));
  auto writes = b.modem->Writes();
  ASSERT_FALSE(writes.empty());
  // An exact time, not a lower bound: the bench's clock starts at 0, so the first write must fall
  // on 2000.
  EXPECT_EQ(writes[0].at, 2000u);
  EXPECT_EQ(writes[0].bytes, "ATZ\r");
}

// The count is carried from one try to the next. Five rings and then two make seven and still
// connect; five and then three make eight, and the eighth fails the try although a CONNECT is
// scripted behind it. Any text that is neither RINGING nor a connection, such as RING, ends its
// try at once.
TEST(ModemDial, RingingCountsOverTheWholeDialUpToSeven) {
  struct Case {
    const char* name;
    std::vector<Script> tries;
    int32_t attempts;
    bool connected;
    int dials;
  } cases[] = {
      {"seven then CONNECT", {Ringing(7, "CONNECT 33600")}, 0, true, 1},
      {"an eighth in one try", {Ringing(8, "CONNECT 33600")}, 0, false, 1},
      {"five, then two in the next try", {Ringing(5, "BUSY"), Ringing(2, "CONNECT 33600")}, 1, true, 2},
      {"five, then an eighth in the next try",
       {Ringing(5, "BUSY"), Ringing(3, "CONNECT 33600")}, 1, false, 2},
      {"a ring notice that is not RINGING", {{{2000, "RING"}, {2000, "CONNECT"}}}, 0, false, 1},
  };
  for (const Case& c : cases) {
    ModemBench b;
    for (const Script& s : c.tries) b.modem->dialScripts.push_back(s);
    EXPECT_EQ(b.link.Dial("5551234", c.attempts, 1), c.connected) << c.name;
    EXPECT_EQ(b.modem->CountCommands("ATD"), c.dials) << c.name;
    auto log = b.link.LogLines();
    // The RING case scripts a plain "CONNECT", but it expects no connection, so zero is right for
    // it as well.
    EXPECT_EQ(Count(log, "CONNECT 33600"), c.connected ? 1 : 0) << c.name;
  }
}

// A try given up on while the modem may still be calling ends its call
// with a bare carriage return; one the modem ended itself is left alone.
TEST(ModemDial, AGivenUpCallIsEndedOnTheModem) {
  struct Case {
    const char* name;
    std::vector<Script> tries;
    bool ended;
  } cases[] = {
      {"an eighth RINGING", {Ringing(8, "CONNECT 33600")}, true},
      {"no result at all", {}, true},
      {"BUSY", {kBusy}, false},
      {"NO CARRIER", {{{3000, "NO CARRIER"}}}, false},
  };
  for (const Case& c : cases) {
    ModemBench b;
    for (const Script& s : c.tries) b.modem->dialScripts.push_back(s);
    EXPECT_FALSE(b.link.Dial("5551234", 0, 1)) << c.name;
    std::vector<std::string> sent = {"ATZ", "AT&F", "ATDT5551234"};
    if (c.ended) sent.push_back("");
    EXPECT_EQ(b.modem->Commands(), sent) << c.name;
  }
}

TEST(ModemDial, ConnectAfterAFailedTryIsLoggedWhole) {
  ModemBench b;
  b.modem->dialScripts = {kBusy, {{3000, "RINGING"}, {9000, "CONNECT 31200/ARQ/V34"}}};
  // Three tries are allowed and two are used: a connection ends the dial at once, with no further
  // pause or retry line.
  EXPECT_TRUE(b.link.Dial("5551234", 2, 1));
  EXPECT_EQ(b.link.LogLines(),
            (std::vector<std::string>{"Ответ модема: BUSY", "Повторная попытка", "CONNECT 31200/ARQ/V34"}));
  // Each try starts over with ATZ and AT&F, so nothing set in the failed try carries into the
  // next. The RINGING before the connection is absent from the log above.
  EXPECT_EQ(b.modem->Commands(),
            (std::vector<std::string>{"ATZ", "AT&F", "ATDT5551234", "ATZ", "AT&F", "ATDT5551234"}));
}

// The line's rate each CONNECT tells is the call's (the extended transfer
// starts from it); a CONNECT that tells none leaves none from a call before.
TEST(ModemDial, EachConnectTellsTheCallsLineRate) {
  ModemBench b;
  const std::pair<const char*, uint32_t> cases[] = {
      {"CONNECT 33600", 33600}, {"CONNECT 31200/ARQ/V34", 31200}, {"CONNECT", 0},
      {"CONNECT 2400", 2400},   {"CONNECT 99999999999", 0},        {"CONNECTED", 0}};
  for (const auto& [reply, rate] : cases) {
    b.modem->dialScripts.push_back({{3000, reply}});
    b.link.Dial("1", 0, 1);
    EXPECT_EQ(b.link.connectRate.load(), rate) << reply;
  }
}

// Zero selects pulse and any other value tone, so -7 dials like 1.
TEST(ModemDial, ToneOrPulseByTheSetting) {
  struct Case {
    int32_t toneDial;
    const char* command;
  } cases[] = {{0, "ATDP5551234"}, {1, "ATDT5551234"}, {-7, "ATDT5551234"}};
  for (const Case& c : cases) {
    ModemBench b;
    b.modem->dialScripts.push_back({{3000, "CONNECT"}});
    EXPECT_TRUE(b.link.Dial("5551234", 0, c.toneDial));
    EXPECT_EQ(b.modem->Commands().back(), c.command);
  }
}

// Without the echo the reply to ATZ is a bare OK, which does not match echo plus OK. The try ends
// there, before AT&F or the dial command, yet it still costs a pause and a retry line, hence two
// of each for attempts = 1.
TEST(ModemDial, ModemWithoutEchoFailsEveryTryAtTheReset) {
  ModemBench b;
  b.modem->echo = false;
  EXPECT_FALSE(b.link.Dial("5551234", 1, 1));
  EXPECT_EQ(b.modem->Commands(), (std::vector<std::string>{"ATZ", "ATZ"}));
  EXPECT_EQ(Count(b.link.LogLines(), "Повторная попытка"), 2);
}

TEST(ModemDial, ModemSilentAfterTheDialCommandFailsTheTryAfterTheLimit) {
  ModemBench b;  // no dial script: no result text ever
  EXPECT_FALSE(b.link.Dial("5551234", 0, 1));
  auto log = b.link.LogLines();
  // The first line is the one ReadModemLine logs when it gives up; the reason and the retry line
  // follow it.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "Ответ модема: нет ответа");
  EXPECT_EQ(log[2], "Повторная попытка");
  // 2 s before the first command, three exchanges of 1 s (ATZ, AT&F and the dial command's echo),
  // the whole wait for a result, then the pause.
  EXPECT_GE(b.clock.TickMs(), 2000u + 3000 + kDialResultLimitMs + 10000);
}

TEST(ModemDial, WithNoPortEveryTryFailsWithItsPauses) {
  SteppedClock clock;
  RecordingLink link(clock);
  EXPECT_FALSE(link.Dial("5551234", 1, 1));
  EXPECT_EQ(link.LogLines(), (std::vector<std::string>{"Ответ модема: нет ответа", "Повторная попытка",
                                                      "Ответ модема: нет ответа", "Повторная попытка"}));
  EXPECT_GE(clock.TickMs(), 2000u + 2 * (1000 + 10000));
}

// Why each try failed reaches the log and whoever listens to the link, in
// the modem's own words, with the try's number.
TEST(ModemDial, EachFailedTryTellsTheModemsReason) {
  struct Failures : LinkEvents {
    std::vector<std::string> seen;
    // The try number counts from 1, unlike the attempts argument of Dial, which leaves the first
    // try out.
    void DialAttemptFailed(const std::string& result, int32_t attempt) override {
      seen.push_back(std::to_string(attempt) + ":" + result);
    }
  };
  const char* results[] = {"BUSY", "NO CARRIER", "NO ANSWER", "NO DIALTONE", "ERROR"};
  ModemBench b;
  Failures failures;
  b.link.events = &failures;
  for (const char* r : results) b.modem->dialScripts.push_back({{3000, r}});
  // Four further tries after the first make five, one for each scripted result.
  EXPECT_FALSE(b.link.Dial("5551234", 4, 1));
  EXPECT_EQ(failures.seen, (std::vector<std::string>{"1:BUSY", "2:NO CARRIER", "3:NO ANSWER",
                                                     "4:NO DIALTONE", "5:ERROR"}));
  auto log = b.link.LogLines();
  for (const char* r : results) EXPECT_EQ(Count(log, std::string("Ответ модема: ") + r), 1) << r;
}

}  // namespace
