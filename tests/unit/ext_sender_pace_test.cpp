// The extended sender's frames and window by time: a sender fed as fast as
// it lets itself, over a line modelled here (bytes leave at the line's rate
// in the order written, the far side answers each frame as it arrives).
// Both ways the frames last a fixed fraction of a second whatever the rate,
// nothing written waits more than about a frame, and the line stays full;
// one way the frames and window grow as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "link/ext/ext_ack.h"
#include "link/ext/ext_sender.h"

using namespace brenko;

namespace {

struct Line {
  uint32_t bitsPerSecond;
  uint32_t latencyMs;
  double BytesPerMs() const { return bitsPerSecond / 10'000.0; }
};

// By default the measures start once the rate has been measured a few times.
constexpr uint64_t kSettledMs = 20'000;

struct Outcome {
  double longestWaitMs = 0;   // a write, to its first byte on the line (from `fromMs`)
  double longestFrameMs = 0;  // the largest data frame's own line time (same)
  double busyShare = 0;       // of the line from `fromMs` to the end
  size_t firstFrameData = 0, frameData = 0;
};

// Runs `seconds` of a file that never ends, in steps of a millisecond. The
// far side's answers take no line time of their own. Both ways the modem
// told the line's rate at CONNECT, or told none.
Outcome Drive(const Line& line, bool bothWays, int seconds, bool rateTold = true, uint64_t fromMs = kSettledMs) {
  const uint64_t kSettledMs = fromMs;
  uint64_t now = 0;
  double busyUntil = 0, idleSettled = 0;
  struct Arrival {
    double atMs;
    uint32_t seq;
  };
  std::deque<Arrival> arriving;
  uint32_t seq = 0;
  Outcome run;
  ExtSender sender(
      [&](const std::vector<uint8_t>& wire) {
        const double start = std::max(double(now), busyUntil);
        const double ms = double(wire.size()) / line.BytesPerMs();
        if (now >= kSettledMs) {
          run.longestWaitMs = std::max(run.longestWaitMs, start - double(now));
          idleSettled += start - std::max(busyUntil, double(kSettledMs));
        }
        busyUntil = start + ms;
        arriving.push_back({busyUntil + line.latencyMs, ++seq});
        return true;
      },
      4096);
  if (bothWays) sender.CarryBothWays(rateTold ? line.bitsPerSecond : 0);
  run.firstFrameData = sender.FrameData();
  uint32_t cumulative = 1;
  for (; now < uint64_t(seconds) * 1000; ++now) {
    sender.Tick(now);
    while (!arriving.empty() && arriving.front().atMs + line.latencyMs <= double(now)) {
      cumulative = arriving.front().seq + 1;
      arriving.pop_front();
      sender.OnAck(ExtAck{cumulative, 0}, now);
    }
    while (sender.HasRoom()) {
      const size_t data = sender.FrameData();
      if (now >= kSettledMs)
        run.longestFrameMs = std::max(run.longestFrameMs, double(data + kExtOverhead) / line.BytesPerMs());
      sender.Send(ExtType::Data, 0, std::vector<uint8_t>(data), now);
    }
  }
  idleSettled += std::max(0.0, double(now) - std::max(busyUntil, double(kSettledMs)));
  run.busyShare = 1 - idleSettled / double(now - kSettledMs);
  run.frameData = sender.FrameData();
  return run;
}

TEST(ExtSenderPace, BothWaysFramesAndWindowGoByTime) {
  for (const Line& line : {Line{2400, 0}, Line{2400, 150}, Line{9600, 40}, Line{33600, 150}}) {
    const std::string cell = std::to_string(line.bitsPerSecond) + " bit/s, " + std::to_string(line.latencyMs) + " ms";
    const Outcome run = Drive(line, true, 60);
    // A frame lasts under a second on the line, or on a slow line as long
    // as its bytes besides the data and its acknowledgement take under a
    // tenth of the line: at 2400 bit/s a few seconds, not the 17 s of the
    // largest frame.
    const double lineBytesPerS = line.BytesPerMs() * 1000;
    EXPECT_GE(run.longestFrameMs, 500) << cell;
    EXPECT_LE(run.longestFrameMs, std::max(1000.0, 4000 * 2400 / 10 / lineBytesPerS)) << cell;
    EXPECT_LE((kExtOverhead + 40) * 1000 / run.longestFrameMs, 0.1 * lineBytesPerS) << cell;
    // What is written waits behind about one frame, not a window of them...
    EXPECT_LE(run.longestWaitMs, 1.25 * run.longestFrameMs) << cell;
    // ...and the line is kept full all the same.
    EXPECT_GE(run.busyShare, 0.97) << cell;
  }
}

// From the first frame, not once a rate is measured: with the rate the
// modem told, frames and window by time at once; with none, a call one
// way's frames and window, which keep the line full too.
TEST(ExtSenderPace, BothWaysStartsFromTheRateToldAtConnect) {
  for (const Line& line : {Line{2400, 0}, Line{33600, 150}}) {
    const std::string cell = std::to_string(line.bitsPerSecond) + " bit/s, " + std::to_string(line.latencyMs) + " ms";
    const Outcome told = Drive(line, true, 10, true, 0);
    EXPECT_GE(told.busyShare, 0.95) << cell;
    EXPECT_LE(told.longestWaitMs, 1.25 * told.longestFrameMs) << cell;
    const Outcome untold = Drive(line, true, 10, false, 0);
    EXPECT_EQ(untold.firstFrameData, 1024u) << cell;
    EXPECT_GE(untold.busyShare, 0.95) << cell;
  }
}

// Both ways, a far side that keeps sending has an acknowledgement of ours
// written before every look at the room, whether the reads come often or
// (a read that waits to fill its buffer) once a second: the acknowledgements
// take their line time, and our data frames still go: most of the line with
// frequent reads; with a read a second, about a frame at each (the pace lets
// no more wait), a third of it.
TEST(ExtSenderPace, BothWaysAnAcknowledgementAtEveryReadDoesNotHoldTheFrames) {
  const Line line{33600, 50};
  for (const auto& [readMs, share] : {std::pair<uint64_t, double>{50, 0.7}, {1200, 0.3}}) {
    uint64_t now = 0;
    double busyUntil = 0;
    std::deque<std::pair<double, uint32_t>> arriving;  // an answer's time, and its cumulative number
    uint32_t seq = 0;
    size_t dataSent = 0;
    auto onLine = [&](size_t bytes) {
      busyUntil = std::max(double(now), busyUntil) + double(bytes) / line.BytesPerMs();
    };
    ExtSender sender(
        [&](const std::vector<uint8_t>& wire) {
          onLine(wire.size());
          arriving.push_back({busyUntil + 2 * line.latencyMs, ++seq + 1});
          return true;
        },
        4096);
    sender.CarryBothWays(line.bitsPerSecond);
    for (; now < 20'000; now += readMs) {
      sender.Tick(now);
      while (!arriving.empty() && arriving.front().first <= double(now)) {
        sender.OnAck(ExtAck{arriving.front().second, 0}, now);
        arriving.pop_front();
      }
      sender.WroteAck(40, now);
      onLine(40);
      while (sender.HasRoom()) {
        const size_t data = sender.FrameData();
        dataSent += data;
        sender.Send(ExtType::Data, 0, std::vector<uint8_t>(data), now);
      }
    }
    EXPECT_GE(double(dataSent), share * 20'000 * line.BytesPerMs()) << readMs << " ms reads";
  }
}

// One way on a clean line the frames double with every acknowledgement up
// to the largest; after the call's first loss they halve, and grow again
// only after a run of clean acknowledgements.
TEST(ExtSenderPace, OneWayFramesDoubleUntilTheFirstLoss) {
  ExtSender sender([](const std::vector<uint8_t>&) { return true; }, 4096);
  uint64_t now = 0;
  auto send = [&] { return sender.Send(ExtType::Data, 0, std::vector<uint8_t>(sender.FrameData()), now); };
  auto sendAndAck = [&] {
    const uint32_t seq = send();
    sender.OnAck(ExtAck{seq + 1, 0}, now += 100);
  };
  EXPECT_EQ(sender.FrameData(), 1024u);
  sendAndAck();
  EXPECT_EQ(sender.FrameData(), 2048u);
  sendAndAck();
  EXPECT_EQ(sender.FrameData(), 4096u);
  // Three frames; the first and the third arrive, the second is lost.
  const uint32_t first = send();
  send();
  send();
  sender.OnAck(ExtAck{first + 1, 1}, now += 100);
  EXPECT_EQ(sender.FrameData(), 2048u);
  ASSERT_TRUE(sender.Resend(now));
  sender.OnAck(ExtAck{first + 3, 0}, now += 100);
  for (int clean = 1; clean < 8; ++clean) {
    sendAndAck();
    EXPECT_EQ(sender.FrameData(), 2048u) << clean;
  }
  sendAndAck();
  EXPECT_EQ(sender.FrameData(), 4096u);
}

TEST(ExtSenderPace, OneWayFramesGrowToTheLargest) {
  const Outcome run = Drive(Line{2400, 150}, false, 120);
  EXPECT_EQ(run.frameData, 4096u);
  EXPECT_GE(run.longestFrameMs, 17'000);
}

}  // namespace
