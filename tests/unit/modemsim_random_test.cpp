// modemsim's exchange under random programs: commands, junk, escapes, closed
// ports and faults in any order must keep the modems' states consistent.
#include <gtest/gtest.h>

#include <random>

#include "tests/unit/modemsim_virtual_line.h"

namespace modemsim {
namespace {

bool InCall(ModemState s) {
  return s == ModemState::kOnline || s == ModemState::kEscapeGuard || s == ModemState::kOnlineCommand;
}

TEST(ModemsimRandom, RandomProgramsKeepTheStatesConsistent) {
  const char* const fragments[] = {"ATZ\r", "AT&F\r", "ATS0=1\r", "ATS0=2\r", "ATDT1002\r", "ATDT1001\r",
                                   "ATDP1003\r", "ATDT999\r", "ATA\r", "ATH\r", "ATH1\r", "ATO\r", "+++",
                                   "ATE0V0\r", "ATE1V1\r", "AT\r", "ATS12=5\r", "ATS2=200\r", "\r\n", "AT",
                                   "ATDT1$2\r", "ATS0=999\r", "data", "\x08\x08", "AT&D0\r", "AT&D1\r", "AT&D3\r"};
  int connected = 0, escaped = 0;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    Config config = VirtualLine::Modems({"1001", "1002", "1003"});
    config.noAnswerAfterS = 4;
    config.faults.seed = seed;
    config.faults.corrupt = 0.01;
    config.faults.drop = 0.01;
    config.faults.burst = 3;
    config.faults.cutAfter = seed % 2 ? 300 : -1;
    config.faults.faultCalls = 3;
    VirtualLine line(config);
    std::mt19937 random(seed);
    std::vector<bool> open(3, true);
    for (int step = 0; step < 3000; ++step) {
      size_t m = random() % 3;
      switch (random() % 12) {
        case 0:
          if (open[m]) {
            line.Close(m);
          } else {
            line.exchange().PortOpened(m, line.Now());
          }
          open[m] = !open[m];
          break;
        case 1: {
          std::string junk;
          for (int i = random() % 40; i > 0; --i) junk += static_cast<char>(random());
          if (open[m]) line.Type(m, junk);
          break;
        }
        case 2:
        case 3:
        case 4:
          line.Wait(random() % 3000);
          break;
        case 5:  // the escape with its guards
          line.Wait(1000);
          if (open[m]) line.Type(m, "+++");
          line.Wait(1000);
          break;
        default:
          if (open[m]) line.Type(m, fragments[random() % std::size(fragments)]);
      }
      int calling = 0, answering = 0, inCall = 0;
      for (size_t i = 0; i < 3; ++i) {
        ModemState s = line.State(i);
        calling += s == ModemState::kDialing;
        answering += s == ModemState::kAnswering;
        inCall += InCall(s);
        std::string said = line.Take(i);
        ASSERT_TRUE(open[i] || said.empty()) << "seed " << seed << " step " << step;
      }
      ASSERT_LE(answering, calling) << "seed " << seed << " step " << step;
      ASSERT_EQ(inCall % 2, 0) << "seed " << seed << " step " << step;
    }
    for (const std::string& note : line.notes) {
      connected += note.find(": connected ") != std::string::npos;
      escaped += note.find("-> online command") != std::string::npos;
    }
  }
  // The random programs must have reached the states worth checking.
  EXPECT_GT(connected, 20);
  EXPECT_GT(escaped, 10);
}

}  // namespace
}  // namespace modemsim
