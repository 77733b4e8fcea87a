// modemsim's data line in virtual time: rate and latency, flow control, and
// the seeded faults with the calls they apply to.
#include <gtest/gtest.h>

#include <set>

#include "tests/unit/modemsim_virtual_line.h"
#include "tools/modemsim/line_direction.h"

namespace modemsim {
namespace {

constexpr size_t kA = 0, kB = 1;

std::string Pattern(size_t n) {
  std::string data;
  for (size_t i = 0; i < n; ++i) data += static_cast<char>('a' + i % 26);
  return data;
}

TEST(ModemsimLine, BytesArriveSerialisedAtTheRateAfterTheLatency) {
  LineDirection line(1000, Ms(100), LineFaults(FaultSetup{}, false, 0));
  line.Send("0123456789", Ms(0));
  line.Send("ab", Ms(5));  // queued behind the first ten
  line.Send("c", Ms(50));  // the line is idle again by then
  std::string out;
  struct Step {
    int64_t at;
    std::string arrived;
  } steps[] = {{100, ""}, {101, "0"}, {109, "12345678"}, {110, "9"}, {112, "ab"}, {150, ""}, {151, "c"}};
  for (const Step& s : steps) {
    out.clear();
    line.TakeArrived(Ms(s.at), 1 << 20, out);
    EXPECT_EQ(out, s.arrived) << s.at;
  }
  EXPECT_EQ(line.NextArrival(), kNever);
}

TEST(ModemsimLine, DataCrossesBothWaysIntactAtTheConfiguredRate) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.rate = 3360;
  config.latencyMs = 60;
  VirtualLine line(config);
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  std::string ab = Pattern(3360), ba = Pattern(1680);
  int64_t start = line.NowMs();
  line.Type(kA, ab);
  line.Type(kB, ba);
  EXPECT_EQ(line.WaitFor(kB, ab, 5000) - start, 1000 + 60);
  EXPECT_EQ(line.Take(kA), ba);
  EXPECT_EQ(line.Take(kB), ab);
}

TEST(ModemsimLine, SenderIsHeldBackWhileHalfASecondOfDataIsQueued) {
  VirtualLine line(VirtualLine::Modems({"1001", "1002"}));
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  EXPECT_TRUE(line.exchange().WantsInput(kA, line.Now()));
  line.Type(kA, Pattern(3360));  // one second of line time
  EXPECT_FALSE(line.exchange().WantsInput(kA, line.Now()));
  EXPECT_TRUE(line.exchange().WantsInput(kB, line.Now()));
  SimTime wake = line.exchange().NextWake(line.Now());
  EXPECT_LE(wake, line.Now() + Ms(501));
  line.Wait(501);
  EXPECT_TRUE(line.exchange().WantsInput(kA, line.Now()));
}

// Sends `n` bytes from A to B on a fresh connected call and returns what B got.
std::string SendThrough(const FaultSetup& faults, size_t n) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.rate = 100000;
  config.faults = faults;
  VirtualLine line(config);
  EXPECT_TRUE(line.Connect(kA, kB, "1002"));
  line.Type(kA, Pattern(n));
  line.Wait(n * 10 / 1000 + 100);
  return line.Take(kB);
}

TEST(ModemsimLine, CorruptionIsSeededAndFlipsAboutTheGivenShare) {
  FaultSetup faults;
  faults.corrupt = 0.1;
  faults.seed = 7;
  std::string first = SendThrough(faults, 10000), again = SendThrough(faults, 10000);
  faults.seed = 8;
  std::string other = SendThrough(faults, 10000);
  ASSERT_EQ(first.size(), 10000u);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  std::string clean = Pattern(10000);
  int changed = 0;
  for (size_t i = 0; i < clean.size(); ++i) changed += first[i] != clean[i];
  EXPECT_GT(changed, 850);
  EXPECT_LT(changed, 1150);
}

TEST(ModemsimLine, DroppedBytesGoInWholeBursts) {
  FaultSetup faults;
  faults.drop = 0.01;
  faults.burst = 5;
  // Distinct bytes, so the lost positions can be read off what arrived.
  std::string sent;
  for (int i = 0; i < 250; ++i) sent += static_cast<char>(i);
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.faults = faults;
  size_t lost = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    config.faults.seed = seed;
    VirtualLine line(config);
    ASSERT_TRUE(line.Connect(kA, kB, "1002"));
    line.Type(kA, sent);
    line.Wait(1000);
    std::string got = line.Take(kB);
    std::set<unsigned char> arrived(got.begin(), got.end());
    ASSERT_EQ(arrived.size(), got.size()) << "order or duplicates broken, seed " << seed;
    lost += sent.size() - got.size();
    // Every gap in what arrived is a whole number of bursts long (a burst at
    // the very end may be cut short by the end of the data).
    int run = 0;
    for (int i = 0; i < 250; ++i) {
      if (!arrived.count(static_cast<unsigned char>(i))) {
        ++run;
      } else {
        EXPECT_EQ(run % 5, 0) << "seed " << seed << " at " << i;
        run = 0;
      }
    }
  }
  EXPECT_GT(lost, 0u);
}

TEST(ModemsimLine, CarrierCutAfterExactlyNBytesBothWays) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.faults.cutAfter = 100;
  VirtualLine line(config);
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  line.Type(kA, Pattern(80));
  line.Type(kB, Pattern(80));
  line.Wait(1000);
  std::string a = line.Take(kA), b = line.Take(kB);
  const std::string lost = "\r\nNO CARRIER\r\n";
  ASSERT_EQ(a.substr(a.size() - lost.size()), lost);
  ASSERT_EQ(b.substr(b.size() - lost.size()), lost);
  EXPECT_EQ(a.size() + b.size() - 2 * lost.size(), 100u);
  EXPECT_EQ(line.State(kA), ModemState::kCommand);
  EXPECT_EQ(line.State(kB), ModemState::kCommand);
}

TEST(ModemsimLine, CarrierCutAtTheGivenTimeAfterConnect) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.faults.cutAtMs = 1500;
  VirtualLine line(config);
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  int64_t connected = line.NowMs();
  EXPECT_EQ(line.WaitFor(kA, "NO CARRIER", 5000) - connected, 1500);
  EXPECT_GE(line.WaitFor(kB, "NO CARRIER", 0), 0);
}

TEST(ModemsimLine, SilentLineKeepsItsCarrierAndItsEscape) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.faults.silentAfter = 10;
  VirtualLine line(config);
  ASSERT_TRUE(line.Connect(kA, kB, "1002"));
  line.Type(kA, Pattern(30));
  line.Wait(2000);
  EXPECT_EQ(line.Take(kB), Pattern(10));
  line.Type(kA, "+++");
  line.Wait(1000);
  EXPECT_EQ(line.Take(kA), "\r\nOK\r\n");
  EXPECT_EQ(line.State(kB), ModemState::kOnline);
}

TEST(ModemsimLine, FaultsHitOnlyTheFirstKCalls) {
  Config config = VirtualLine::Modems({"1001", "1002"});
  config.faults.silentAfter = 0;
  config.faults.faultCalls = 1;
  VirtualLine line(config);
  for (std::string expected : {"", "hello"}) {
    ASSERT_TRUE(line.Connect(kA, kB, "1002"));
    line.Type(kA, "hello");
    line.Wait(1000);
    EXPECT_EQ(line.Take(kB), expected);
    line.Type(kA, "+++");
    line.Wait(1000);
    line.Type(kA, "ATH\r");
    line.Take(kA);
    line.Take(kB);
  }
}

}  // namespace
}  // namespace modemsim
