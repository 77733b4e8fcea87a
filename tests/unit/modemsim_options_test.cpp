// modemsim's command line: every option reaches the Config, bad ones are refused.
#include <gtest/gtest.h>

#include "tools/modemsim/modemsim.h"

namespace modemsim {
namespace {

TEST(ModemsimOptions, EveryOptionReachesTheConfig) {
  Config c;
  std::string error;
  ASSERT_TRUE(ParseArguments({"--modem", "/tmp/a=1001", "--modem", "/tmp/b=1002,noecho,numeric,busy,never-answer",
                              "--rate", "960", "--latency", "75", "--connect-speed", "14400", "--ringing", "3",
                              "--no-answer-after", "4", "--seed", "42", "--corrupt", "0.01", "--drop", "0.5",
                              "--burst", "8", "--cut-after", "1000", "--cut-at-ms", "2500", "--silent-after", "77",
                              "--fault-calls", "2", "--log", "/tmp/x.log", "--capture", "/tmp/x.cap",
                              "--line-timing", "/tmp/x.timing"},
                             c, error))
      << error;
  ASSERT_EQ(c.modems.size(), 2u);
  EXPECT_EQ(c.modems[0].path, "/tmp/a");
  EXPECT_EQ(c.modems[0].number, "1001");
  EXPECT_TRUE(c.modems[0].echo && c.modems[0].verbose && !c.modems[0].busy && !c.modems[0].neverAnswer);
  EXPECT_TRUE(!c.modems[1].echo && !c.modems[1].verbose && c.modems[1].busy && c.modems[1].neverAnswer);
  EXPECT_EQ(c.rate, 960);
  EXPECT_EQ(c.latencyMs, 75);
  EXPECT_EQ(c.connectSpeed, "14400");
  EXPECT_EQ(c.ringing, 3);
  EXPECT_EQ(c.noAnswerAfterS, 4);
  EXPECT_EQ(c.faults.seed, 42u);
  EXPECT_DOUBLE_EQ(c.faults.corrupt, 0.01);
  EXPECT_DOUBLE_EQ(c.faults.drop, 0.5);
  EXPECT_EQ(c.faults.burst, 8);
  EXPECT_EQ(c.faults.cutAfter, 1000);
  EXPECT_EQ(c.faults.cutAtMs, 2500);
  EXPECT_EQ(c.faults.silentAfter, 77);
  EXPECT_EQ(c.faults.faultCalls, 2);
  EXPECT_EQ(c.logPath, "/tmp/x.log");
  EXPECT_EQ(c.capturePath, "/tmp/x.cap");
  EXPECT_EQ(c.timingPath, "/tmp/x.timing");
}

TEST(ModemsimOptions, DefaultsAreTheDocumentedOnes) {
  Config c;
  std::string error;
  ASSERT_TRUE(ParseArguments({"--modem", "/tmp/a=1001"}, c, error)) << error;
  EXPECT_EQ(c.rate, 3360);
  EXPECT_EQ(c.latencyMs, 0);
  EXPECT_EQ(c.connectSpeed, "33600");
  EXPECT_EQ(c.noAnswerAfterS, 30);
  EXPECT_EQ(c.faults.faultCalls, -1);
  EXPECT_EQ(c.faults.cutAfter, -1);
}

TEST(ModemsimOptions, BadArgumentsAreRefused) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--modem"},
      {"--modem", "/tmp/a"},
      {"--modem", "/tmp/a="},
      {"--modem", "/tmp/a=12x"},
      {"--modem", "=1001"},
      {"--modem", "/tmp/a=1001,loud"},
      {"--modem", "/tmp/a=1001", "--modem", "/tmp/b=1001"},
      {"--modem", "/tmp/a=1001", "--modem", "/tmp/a=1002"},
      {"--modem", "/tmp/a=1001", "--rate", "0"},
      {"--modem", "/tmp/a=1001", "--rate", "fast"},
      {"--modem", "/tmp/a=1001", "--latency", "-5"},
      {"--modem", "/tmp/a=1001", "--corrupt", "1.5"},
      {"--modem", "/tmp/a=1001", "--drop", "nan"},
      {"--modem", "/tmp/a=1001", "--burst", "0"},
      {"--modem", "/tmp/a=1001", "--no-answer-after", "0"},
      {"--modem", "/tmp/a=1001", "--speed", "1"},
      {"--modem", "/tmp/a=1001", "--capture", ""},
      {"--modem", "/tmp/a=1001", "stray"},
  };
  for (const auto& args : bad) {
    Config c;
    std::string error;
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(ParseArguments(args, c, error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

}  // namespace
}  // namespace modemsim
