// Both ways on a slow line, each side's acknowledgements share its line with
// its own data frames: what a station has written and the line has not yet
// carried is what an acknowledgement queues behind. The sim line dates every
// write, and its bytes leave at the line's rate in the order written, so the
// wait of each unit before its first byte goes is known exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "link/ext/ext_frames.h"
#include "sim_call.h"

namespace {

using namespace sim;

struct LineTimes {
  uint64_t longestAckWaitUs = 0;   // an acknowledgement, written to its first byte on the line
  uint64_t longestFrameUs = 0;     // the longest sequenced frame's own line time
  uint64_t longestIdleUs = 0;      // the line quiet between two units of the data phase
};

bool IsExtFrame(const LineUnit& u, ExtType type) {
  return u.bytes.size() >= kExtOverhead && u.bytes[0] == kExtSync0 && u.bytes[1] == kExtSync1 &&
         u.bytes[2] == uint8_t(type);
}

// Replays one direction's writes at the line's rate; the quiet stretches are
// counted from the first File frame to the last data frame.
LineTimes Replay(const std::vector<LineUnit>& units, uint32_t bitsPerSecond) {
  const uint64_t byteUs = 10'000'000ull / bitsPerSecond;
  LineTimes t;
  size_t first = units.size(), last = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (IsExtFrame(units[i], ExtType::File)) first = std::min(first, i);
    if (IsExtFrame(units[i], ExtType::Data)) last = i;
  }
  uint64_t busyUntil = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    const LineUnit& u = units[i];
    const uint64_t start = std::max(u.atUs, busyUntil);
    if (i > first && i <= last && start > busyUntil) t.longestIdleUs = std::max(t.longestIdleUs, start - busyUntil);
    busyUntil = start + u.bytes.size() * byteUs;
    if (IsExtFrame(u, ExtType::Ack)) t.longestAckWaitUs = std::max(t.longestAckWaitUs, start - u.atUs);
    if (IsExtFrame(u, ExtType::Data)) t.longestFrameUs = std::max(t.longestFrameUs, u.bytes.size() * byteUs);
  }
  return t;
}

TEST(ExtBothWaysPace, AcknowledgementsWaitBehindOneFrameAtMost) {
  struct Cell {
    uint32_t bitsPerSecond, latencyMs;
  } cells[] = {{2400, 0}, {2400, 150}, {9600, 40}};
  for (const Cell& c : cells) {
    const std::string cell = std::to_string(c.bitsPerSecond) + " bit/s, " + std::to_string(c.latencyMs) + " ms";
    Dirs dirs("pace");
    // Files that do not compress, two each way: a file boundary in each.
    const Bytes up1 = Pattern(9000, 1), up2 = Pattern(5000, 2), down1 = Pattern(7000, 3), down2 = Pattern(4000, 4);
    WriteAll(dirs.outbox / "up1.bin", up1);
    WriteAll(dirs.outbox / "up2.bin", up2);
    WriteAll(dirs.replyOutbox / "down1.bin", down1);
    WriteAll(dirs.replyOutbox / "down2.bin", down2);
    Call call;
    call.callerExtended = call.answererExtended = true;
    call.secure = false;
    call.line.bitsPerSecond = c.bitsPerSecond;
    call.line.latencyMs = c.latencyMs;
    CallResult r = RunCall(dirs, call);
    ASSERT_EQ(r.delivered.size(), 2u) << cell;
    ASSERT_EQ(r.sentBack.size(), 2u) << cell;
    EXPECT_EQ(ReadAll(dirs.inbox / "up2.bin"), up2) << cell;
    EXPECT_EQ(ReadAll(dirs.replyInbox / "down1.bin"), down1) << cell;
    EXPECT_EQ(r.callerLost, 0) << cell;
    EXPECT_EQ(r.answererLost, 0) << cell;
    for (const auto* units : {&r.fromCaller, &r.fromAnswerer}) {
      const char* side = units == &r.fromCaller ? "caller" : "answerer";
      LineTimes t = Replay(*units, c.bitsPerSecond);
      ASSERT_GT(t.longestFrameUs, 0u) << cell << ", " << side;
      // A frame of a fraction of a second, so that the wait is short too.
      EXPECT_LE(t.longestFrameUs, 1'200'000u) << cell << ", " << side;
      // The rest of the frame on the line and one more behind it at most
      // (the pacing's estimate of the rate is a little generous).
      EXPECT_LE(t.longestAckWaitUs, t.longestFrameUs * 5 / 4) << cell << ", " << side;
      std::printf("%s %s: longest acknowledgement wait %.2f s, frame %.2f s, quiet %.2f s, call %.1f s\n",
                  cell.c_str(), side, t.longestAckWaitUs / 1e6, t.longestFrameUs / 1e6, t.longestIdleUs / 1e6,
                  r.endedMs / 1e3);
    }
  }
}

}  // namespace
