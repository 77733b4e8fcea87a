// The simulated line keeps the serial port's read contract in virtual time:
// a read ends with its n-th byte, 50 ms after a byte with no further byte,
// or n + 50 ms after the call. And its faults do what they say.
#include <gtest/gtest.h>

#include "tests/support/sim_line.h"

using namespace brenko;

namespace {

using Bytes = std::vector<uint8_t>;

// One participant drives both ends, so nothing waits on another thread.
struct Bench {
  explicit Bench(SimLine::Options o = {}) : line(time, 1, o) {
    id = time.Join();
    a = line.MakePort(0, id);
    b = line.MakePort(1, id);
  }
  uint64_t NowMs() {
    std::lock_guard<std::mutex> lock(time.mutex());
    return time.NowUs() / 1000;
  }
  void Send(size_t n, uint8_t value = 7) {
    Bytes data(n, value);
    a->Write(data.data(), int(n));
  }
  Bytes Read(int n) {
    Bytes buf(static_cast<size_t>(n));
    buf.resize(size_t(b->Read(buf.data(), n)));
    return buf;
  }
  // The first read that gets anything (or nothing after 100 reads).
  Bytes Next(int n) {
    for (int i = 0; i < 100; ++i) {
      Bytes got = Read(n);
      if (!got.empty()) return got;
    }
    return {};
  }
  VirtualTime time;
  SimLine line;
  int id;
  std::unique_ptr<SerialPort> a, b;
};

// 33,600 bit/s, 10 bits a byte: 297 us a byte; 60 ms one way.
constexpr double kByteMs = 0.297;

TEST(SimLine, ReadOfAWholeUnitEndsWithItsLastByte) {
  Bench bench;
  bench.Send(256);
  EXPECT_EQ(bench.Read(256).size(), 256u);
  EXPECT_EQ(bench.NowMs(), uint64_t(60 + 256 * kByteMs));
}

TEST(SimLine, ReadEndsFiftyMillisecondsAfterTheLastByte) {
  Bench bench;
  bench.Send(100);
  EXPECT_EQ(bench.Read(256).size(), 100u);
  EXPECT_EQ(bench.NowMs(), uint64_t(60 + 100 * kByteMs + 50));
}

TEST(SimLine, SilentReadEndsAfterNPlusFiftyMilliseconds) {
  Bench bench;
  EXPECT_TRUE(bench.Read(256).empty());
  EXPECT_EQ(bench.NowMs(), 306u);
  EXPECT_TRUE(bench.Read(2).empty());
  EXPECT_EQ(bench.NowMs(), 306u + 52u);
}

TEST(SimLine, UnitArrivingLateInAReadIsSplitAcrossReads) {
  Bench bench;
  bench.line.SetFaults([](const LineUnit&, std::mt19937_64&) {
    return LineFault{LineFault::Delay, 0, 0, 240};  // the first byte arrives at 300 ms
  });
  bench.Send(256);
  Bytes first = bench.Read(256);
  EXPECT_EQ(bench.NowMs(), 306u);
  EXPECT_EQ(first.size(), size_t(6 / kByteMs));
  Bytes rest = bench.Read(256);
  EXPECT_EQ(first.size() + rest.size(), 256u);
  EXPECT_EQ(bench.NowMs(), uint64_t(300 + 256 * kByteMs) + 50);
}

TEST(SimLine, FaultsDropDamageTruncateDelayAndCut) {
  Bench bench;
  bench.line.SetFaults([](const LineUnit& u, std::mt19937_64&) {
    switch (u.index) {
      case 0: return LineFault{LineFault::Drop};
      case 1: return LineFault{LineFault::Damage, 3, 0x41};
      case 2: return LineFault{LineFault::Truncate, 5};
      case 3: return LineFault{LineFault::Delay, 0, 0, 1000};
      default: return LineFault{LineFault::Cut};
    }
  });
  bench.Send(10, 0);  // dropped
  bench.Send(10, 0);
  EXPECT_EQ(bench.Next(10), (Bytes{0, 0, 0, 0x41, 0, 0, 0, 0, 0, 0}));
  bench.Send(10);
  EXPECT_EQ(bench.Next(10).size(), 5u);
  uint64_t sent = bench.NowMs();
  bench.Send(10);
  EXPECT_EQ(bench.Next(10).size(), 10u);
  EXPECT_GE(bench.NowMs(), sent + 1060);  // a second late
  bench.Send(10);  // cuts the line
  bench.Send(10);
  EXPECT_TRUE(bench.Next(10).empty());
  EXPECT_EQ(bench.line.Sent(0).size(), 6u);
}

TEST(SimLine, FlushWaitsUntilTheBytesHaveLeft) {
  Bench bench;
  bench.Send(1000);
  EXPECT_TRUE(bench.a->Flush());
  EXPECT_EQ(bench.NowMs(), uint64_t(1000 * kByteMs));
}

}  // namespace
