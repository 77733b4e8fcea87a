// modemsim's line timing: when each piece of data was taken, started
// leaving and had left, as the bytes really travel, and its file's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/modemsim_virtual_line.h"
#include "tools/modemsim/line_timing.h"

namespace modemsim {
namespace {

constexpr size_t kA = 0, kB = 1;

int64_t MsOf(SimTime t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }

TEST(ModemsimLineTiming, PiecesQueueBehindEachOtherPerDirectionAndArriveALatencyAfterLeaving) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.rate = 100;  // 10 ms a byte
  config.latencyMs = 50;
  VirtualLine line(config);
  std::vector<LinePiece> pieces;
  line.exchange().TimeTo([&](const LinePiece& p) { pieces.push_back(p); });
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  const int64_t t0 = line.NowMs();
  line.Type(kA, "0123456789");
  line.Type(kA, "abcde");  // behind the ten bytes still leaving
  line.Type(kB, "ok");     // the other direction is free
  ASSERT_EQ(line.WaitFor(kB, "abcde", 5000), t0 + 150 + 50);
  line.Wait(1000);
  const int64_t t1 = line.NowMs();
  line.Type(kA, "x");  // on an idle line it leaves at once

  ASSERT_EQ(pieces.size(), 4u);
  struct Expected {
    char direction;
    int64_t bytes, taken, first, last;
  };
  const Expected expected[] = {{'>', 10, t0, t0, t0 + 100},
                               {'>', 5, t0, t0 + 100, t0 + 150},
                               {'<', 2, t0, t0, t0 + 20},
                               {'>', 1, t1, t1, t1 + 10}};
  for (size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pieces[i].direction, expected[i].direction);
    EXPECT_EQ(pieces[i].call, 1u);
    EXPECT_EQ(pieces[i].bytes, expected[i].bytes);
    EXPECT_EQ(MsOf(pieces[i].taken), expected[i].taken);
    EXPECT_EQ(MsOf(pieces[i].first), expected[i].first);
    EXPECT_EQ(MsOf(pieces[i].last), expected[i].last);
  }
}

TEST(ModemsimLineTiming, FileLineHasTheTimesInWallSecondsWithMicroseconds) {
  const LinePiece piece{'<', 3, 4108, std::chrono::microseconds(1500000), std::chrono::microseconds(2000007),
                        std::chrono::seconds(19)};
  EXPECT_EQ(FormatLinePiece(piece, std::chrono::seconds(1767380000)),
            "< 3 4108 1767380001.500000 1767380002.000007 1767380019.000000\n");
}

}  // namespace
}  // namespace modemsim
