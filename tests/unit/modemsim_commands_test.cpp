// modemsim's command mode: AT lines as typed, their echo and results, and the
// parsing of commands and dial strings underneath.
#include <gtest/gtest.h>

#include "tests/unit/modemsim_virtual_line.h"
#include "tools/modemsim/at_command.h"

namespace modemsim {
namespace {

// Echo comes first and byte for byte, then the result. A setting acts after its own line was
// echoed: ATE0 is still seen and the ATE1 after it is not. It acts before its own result: ATV0
// already answers "0\r", and ATQ1 says nothing. In "ATX\bZ" the backspace removes the X, so the
// command is ATZ. A line feed after the carriage return is echoed behind the OK.
TEST(ModemsimCommands, LinesTypedGiveEchoAndResults) {
  struct Case {
    std::string typed, said;
  } cases[] = {
      {"ATZ\r", "ATZ\r\r\nOK\r\n"},
      {"AT&F\r", "AT&F\r\r\nOK\r\n"},
      {"ATS0=1\r", "ATS0=1\r\r\nOK\r\n"},
      {"at\r", "at\r\r\nOK\r\n"},
      {"AT E1 V1\r", "AT E1 V1\r\r\nOK\r\n"},
      {"ATS0=3S0?\r", "ATS0=3S0?\r\r\n003\r\n\r\nOK\r\n"},
      {"ATS0=\r", "ATS0=\r\r\nERROR\r\n"},
      {"ATS0=-1\r", "ATS0=-1\r\r\nERROR\r\n"},  // a negative ring count as the terminal may send it
      {"ATS0=256\r", "ATS0=256\r\r\nERROR\r\n"},
      {"ATS300=1\r", "ATS300=1\r\r\nERROR\r\n"},
      {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
      {"ATY\r", "ATY\r\r\nERROR\r\n"},
      {"AT?\r", "AT?\r\r\nERROR\r\n"},
      {"ATO\r", "ATO\r\r\nERROR\r\n"},  // no call to return to
      {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
      {"ATDT\r", "ATDT\r\r\nERROR\r\n"},
      {"ATDT12x4\r", "ATDT12x4\r\r\nERROR\r\n"},
      {"ATX4&C1&D2\r", "ATX4&C1&D2\r\r\nOK\r\n"},
      {"AT&D4\r", "AT&D4\r\r\nERROR\r\n"},
      // Without "AT" a modem stays silent, but the echo shows what was typed.
      {"hello\r", "hello\r"},
      {"\x01\xff\r", "\x01\xff\r"},
      {"\r", "\r"},
      {"xyATZ\r", "xyATZ\r\r\nOK\r\n"},
      {"ATX\bZ\r", "ATX\bZ\r\r\nOK\r\n"},
      {"ATZ\r\n", "ATZ\r\r\nOK\r\n\n"},
      {"ATE0\rATE1\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {"ATV0\rATS0?\rATZ\r", "ATV0\r0\rATS0?\r000\r0\rATZ\r\r\nOK\r\n"},
      {"ATQ1\rATQ0\r", "ATQ1\rATQ0\r\r\nOK\r\n"},
      {"AT" + std::string(300, 'E') + "\r", "AT" + std::string(300, 'E') + "\r\r\nERROR\r\n"},
  };
  for (const Case& c : cases) {
    // A new modem for each case, so that E0, V0 or Q1 from one line cannot change the next.
    VirtualLine line(VirtualLine::Modems({"1001"}));
    line.Type(0, c.typed);
    line.Wait(10);
    EXPECT_EQ(line.Take(0), c.said) << c.typed;
  }
}

// ATZ and AT&F go back to the modem's configured profile, not to echo on and words for results.
// The first modem therefore stays without echo until ATE1.
TEST(ModemsimCommands, QuirkFlagsAreTheModemsProfileAndSurviveResets) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.modems[0].echo = false;
  config.modems[1].verbose = false;
  VirtualLine line(config);
  for (const char* typed : {"ATZ\r", "AT&F\r", "ATE1\r"}) {
    line.Type(0, typed);
    line.Type(1, typed);
  }
  // Echoed thanks to the ATE1 before it; the reset it causes comes only after the echo.
  line.Type(0, "ATZ\r");
  EXPECT_EQ(line.Take(0), "\r\nOK\r\n\r\nOK\r\n\r\nOK\r\nATZ\r\r\nOK\r\n");
  EXPECT_EQ(line.Take(1), "ATZ\r0\rAT&F\r0\rATE1\r0\r");
}

// An empty body and no body differ: a bare "AT" is a command that gets OK, while a line without
// "AT" gets no result. Either letter case is found, anything before it is skipped, and the body
// keeps its case.
TEST(ModemsimCommands, CommandBodyFollowsTheFirstAt) {
  EXPECT_EQ(CommandBody("ATZ"), "Z");
  EXPECT_EQ(CommandBody("+++at&f"), "&f");
  EXPECT_EQ(CommandBody("aT"), "");
  EXPECT_EQ(CommandBody("A"), std::nullopt);
  EXPECT_EQ(CommandBody("hello"), std::nullopt);
}

// Names come out in capitals, spaces between commands are skipped, and -1 stands for a number not
// given. "S0=2" splits into register 0 and value 2. D takes the rest of the line as it stands, "T
// 123-45", so it has to be the last command. S must have a register number and either "?" or "="
// with a value.
TEST(ModemsimCommands, ParseSplitsCommandsAndRejectsBadSyntax) {
  auto parsed = ParseCommands("e0 v1&fS0=2S7?DT 123-45");
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 6u);
  EXPECT_EQ((*parsed)[0].name, "E");
  EXPECT_EQ((*parsed)[0].number, 0);
  EXPECT_EQ((*parsed)[1].number, 1);
  EXPECT_EQ((*parsed)[2].name, "&F");
  EXPECT_EQ((*parsed)[2].number, -1);
  EXPECT_TRUE((*parsed)[3].assign);
  EXPECT_EQ((*parsed)[3].value, 2);
  EXPECT_TRUE((*parsed)[4].query);
  EXPECT_EQ((*parsed)[4].number, 7);
  EXPECT_EQ((*parsed)[5].dial, "T 123-45");
  for (const char* bad : {"S0", "S=1", "S0=", "E1234", "&", "&1", "1", "%"}) {
    EXPECT_FALSE(ParseCommands(bad)) << bad;
  }
}

// The leading T or P, punctuation and the pause marks W and "," are dropped; digits, "*", "#" and
// A to D stay, letters as capitals. One other character refuses the whole string, and so does a
// string that leaves no number, which is why ATDT alone gives ERROR.
TEST(ModemsimCommands, DialNumberKeepsDigitsAndRefusesJunk) {
  struct Case {
    const char* dial;
    std::optional<std::string> number;
  } cases[] = {
      {"T1002", "1002"},
      {"P8 (495) 123-45-67", "84951234567"},
      {"T9W,,555*#", "9555*#"},
      {"Tabcd", "ABCD"},
      {"T", std::nullopt},
      {"", std::nullopt},
      {"T12X", std::nullopt},
      {"T1\x01", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DialNumber(c.dial), c.number) << c.dial;
}

}  // namespace
}  // namespace modemsim
