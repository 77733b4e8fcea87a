// The bounded read: whole deliveries, gathering, overshoot and patience.
#include <gtest/gtest.h>

#include "frames_scripted_port.h"

namespace {

Bytes Seq(uint8_t from, int n) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) b[size_t(i)] = uint8_t(from + i);
  return b;
}

TEST(ReadExact, WholeFirstDeliverySucceedsWithoutPause) {
  ScriptedLink link;
  link.scripted->deliveries = {Seq(0, 256)};
  uint8_t dst[256];
  EXPECT_TRUE(link.ReadExact(dst, 256, 100));
  EXPECT_EQ(link.clockImpl.sleeps, 0);
  EXPECT_EQ(Bytes(dst, dst + 256), Seq(0, 256));
}

TEST(ReadExact, PiecesAreGatheredInArrivalOrder) {
  ScriptedLink link;
  link.scripted->deliveries = {Seq(0, 100), {}, Seq(100, 100), Seq(200, 56)};
  uint8_t dst[256];
  EXPECT_TRUE(link.ReadExact(dst, 256, 1));
  EXPECT_EQ(link.scripted->reads, 4);
  EXPECT_EQ(Bytes(dst, dst + 256), Seq(0, 256));
}

TEST(ReadExact, WholeDeliveryAfterAPieceReplacesThePiece) {
  ScriptedLink link;
  link.scripted->deliveries = {Seq(0, 40), Seq(50, 256)};
  uint8_t dst[256];
  EXPECT_TRUE(link.ReadExact(dst, 256, 1));
  EXPECT_EQ(Bytes(dst, dst + 256), Seq(50, 256));
}

TEST(ReadExact, OvershootNeverStoresPastTheEndAndOnlyAWholeDeliveryRecovers) {
  // A guard after the destination shows any byte written past it.
  struct Dest {
    uint8_t bytes[3];
    uint8_t guard[8];
  };
  {
    ScriptedLink link;
    link.scripted->deliveries = {{1, 2}, {3, 4}, {5}, {6, 7}};
    Dest d{};
    EXPECT_FALSE(link.ReadExact(d.bytes, 3, 1));
    EXPECT_EQ(Bytes(d.bytes, d.bytes + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(Bytes(d.guard, d.guard + 8), Bytes(8, 0));
    EXPECT_EQ(link.scripted->reads, 10);
  }
  {
    ScriptedLink link;
    link.scripted->deliveries = {{1, 2}, {3, 4}, {5}, {7, 8, 9}};
    Dest d{};
    EXPECT_TRUE(link.ReadExact(d.bytes, 3, 1));
    EXPECT_EQ(Bytes(d.bytes, d.bytes + 3), (Bytes{7, 8, 9}));
  }
}

TEST(ReadExact, SilentLineMakesTenAttemptsPerPatience) {
  struct Case {
    int patience, attempts;
  } cases[] = {{30, 300}, {1, 10}, {0, 1}};
  for (auto c : cases) {
    ScriptedLink link;
    uint8_t dst[2];
    EXPECT_FALSE(link.ReadExact(dst, 2, c.patience));
    EXPECT_EQ(link.scripted->reads, c.attempts) << c.patience;
    EXPECT_EQ(link.clockImpl.sleeps, c.attempts);
    EXPECT_EQ(link.clockImpl.TickMs(), 10u * c.attempts);
  }
}

TEST(ReadExact, NoPortIsASilentLine) {
  SteppedClock clock;
  ModemLink link(clock);
  uint8_t dst[2];
  EXPECT_FALSE(link.ReadExact(dst, 2, 1));
  EXPECT_EQ(clock.sleeps, 10);
}

Bytes Text(const std::string& t) { return Bytes(t.begin(), t.end()); }

Bytes Joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A modem whose carrier dropped says so once and falls silent: the read
// ends at the silence that follows, not after its whole patience. The same
// words inside a unit that goes on, or that arrives whole, are data.
TEST(ReadExact, TheModemsNoCarrierEndsAShortUnitAtOnce) {
  struct Case {
    const char* what;
    std::vector<Bytes> deliveries;
    bool read, lost;
    int mostReads;
  } cases[] = {
      {"cut, then silence", {Seq(0, 100), Text("\r\nNO CARRIER\r\n")}, false, true, 5},
      {"cut without the line feed", {Joined(Seq(0, 100), Text("\r\nNO CARRIER\r"))}, false, true, 4},
      {"the words, a gap, then the rest", {Seq(0, 100), Text("NO CARRIER\r\n"), {}, {}, Seq(0, 144)}, true, false, 5},
      {"the words ending a whole unit", {Joined(Seq(0, 244), Text("NO CARRIER\r\n"))}, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedLink link;
    link.scripted->deliveries.assign(c.deliveries.begin(), c.deliveries.end());
    uint8_t dst[256];
    EXPECT_EQ(link.ReadExact(dst, 256, 100), c.read);
    EXPECT_EQ(link.CarrierLost(), c.lost);
    EXPECT_LE(link.scripted->reads, c.mostReads);
  }
}

}  // namespace
