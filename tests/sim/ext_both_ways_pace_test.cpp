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
  double idleShare = 0;            // of the data phase, the line quiet
};

bool IsExtFrame(const LineUnit& u, ExtType type) {
  return u.bytes.size() >= kExtOverhead && u.bytes[0] == kExtSync0 && u.bytes[1] == kExtSync1 &&
         u.bytes[2] == uint8_t(type);
}

// The far side's end frame, when it was written: from then on nothing of
// its waits behind ours, and our frames may be as large as one way.
uint64_t EndFrameUs(const std::vector<LineUnit>& units) {
  for (const LineUnit& u : units)
    if (IsExtFrame(u, ExtType::NoMore)) return u.atUs;
  return UINT64_MAX;
}

// Replays one direction's writes at the line's rate, up to `untilUs`; the
// quiet stretches are counted from the first File frame to the last data
// frame.
LineTimes Replay(const std::vector<LineUnit>& units, uint32_t bitsPerSecond, uint64_t untilUs) {
  const uint64_t byteUs = 10'000'000ull / bitsPerSecond;
  LineTimes t;
  size_t first = units.size(), last = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    if (IsExtFrame(units[i], ExtType::File)) first = std::min(first, i);
    if (IsExtFrame(units[i], ExtType::Data) && units[i].atUs < untilUs) last = i;
  }
  uint64_t busyUntil = 0, idleUs = 0, firstUs = 0;
  for (size_t i = 0; i < units.size() && units[i].atUs < untilUs; ++i) {
    const LineUnit& u = units[i];
    const uint64_t start = std::max(u.atUs, busyUntil);
    if (i > first && i <= last && start > busyUntil) {
      t.longestIdleUs = std::max(t.longestIdleUs, start - busyUntil);
      idleUs += start - busyUntil;
    }
    if (i == first) firstUs = start;
    if (i == last) t.idleShare = double(idleUs) / double(start - firstUs);
    busyUntil = start + u.bytes.size() * byteUs;
    if (IsExtFrame(u, ExtType::Ack)) t.longestAckWaitUs = std::max(t.longestAckWaitUs, start - u.atUs);
    if (IsExtFrame(u, ExtType::Data)) t.longestFrameUs = std::max(t.longestFrameUs, u.bytes.size() * byteUs);
  }
  return t;
}

// A secure call's seal makes every frame longer than its plain form.
struct Cell {
  uint32_t bitsPerSecond, latencyMs;
  bool secure;
  std::string Name() const {
    return std::to_string(bitsPerSecond) + " bit/s, " + std::to_string(latencyMs) + " ms" + (secure ? ", secure" : "");
  }
};

// Files that do not compress, two each way (a file boundary in each), over
// a line whose modems told `connectRate` at CONNECT.
CallResult RunCell(const Cell& c, uint32_t connectRate) {
  const std::string cell = c.Name();
  Dirs dirs("pace");
  const Bytes up1 = Pattern(9000, 1), up2 = Pattern(5000, 2), down1 = Pattern(7000, 3), down2 = Pattern(4000, 4);
  WriteAll(dirs.outbox / "up1.bin", up1);
  WriteAll(dirs.outbox / "up2.bin", up2);
  WriteAll(dirs.replyOutbox / "down1.bin", down1);
  WriteAll(dirs.replyOutbox / "down2.bin", down2);
  Call call;
  call.callerExtended = call.answererExtended = true;
  call.secure = c.secure;
  call.line.bitsPerSecond = c.bitsPerSecond;
  call.line.latencyMs = c.latencyMs;
  call.connectRate = connectRate;
  CallResult r = RunCall(dirs, call);
  EXPECT_EQ(r.delivered.size(), 2u) << cell;
  EXPECT_EQ(r.sentBack.size(), 2u) << cell;
  EXPECT_EQ(ReadAll(dirs.inbox / "up2.bin"), up2) << cell;
  EXPECT_EQ(ReadAll(dirs.replyInbox / "down1.bin"), down1) << cell;
  return r;
}

TEST(ExtBothWaysPace, AcknowledgementsWaitBehindOneFrameAtMost) {
  for (const Cell& c : {Cell{2400, 0, false}, Cell{2400, 150, true}, Cell{9600, 40, false}, Cell{33600, 150, true}}) {
    const std::string cell = c.Name();
    const CallResult r = RunCell(c, c.bitsPerSecond);
    EXPECT_EQ(r.callerLost, 0) << cell;
    EXPECT_EQ(r.answererLost, 0) << cell;
    for (const bool caller : {true, false}) {
      const char* side = caller ? "caller" : "answerer";
      const auto& units = caller ? r.fromCaller : r.fromAnswerer;
      LineTimes t = Replay(units, c.bitsPerSecond, EndFrameUs(caller ? r.fromAnswerer : r.fromCaller));
      ASSERT_GT(t.longestFrameUs, 0u) << cell << ", " << side;
      // Frames of a few seconds at 2400 bit/s (their bytes besides the
      // data and their acknowledgements cost a few per cent of the line),
      // under a second from 9600 bit/s; an acknowledgement behind the rest
      // of the frame on the line and one frame waiting at most.
      EXPECT_LE(t.longestFrameUs, c.bitsPerSecond < 9600 ? 4'000'000u : 1'000'000u) << cell << ", " << side;
      EXPECT_LE(t.longestAckWaitUs, 2 * t.longestFrameUs) << cell << ", " << side;
      // Nor does the line stand idle, at a file boundary or elsewhere, for
      // longer than the far side's answer may wait behind its own frames,
      // and a round trip.
      EXPECT_LE(t.longestIdleUs, 2 * t.longestFrameUs + 2000ull * c.latencyMs) << cell << ", " << side;
      std::printf("%s %s: longest acknowledgement wait %.2f s, frame %.2f s, quiet %.2f s, call %.1f s\n",
                  cell.c_str(), side, t.longestAckWaitUs / 1e6, t.longestFrameUs / 1e6, t.longestIdleUs / 1e6,
                  r.callerEndedMs / 1e3);
    }
  }
}

// On a fast line the frames and window by time start from the rate the
// modems told, not from small frames until a rate is measured: the call is
// no slower than one that starts with a call one way's frames and window
// (the modem told no rate), where acknowledgements wait behind a window.
// A modem that told less than its line carries (a tenth of it here): the
// frames that come back sooner than the told rate allows raise the pace's
// rate, so the call is not held to what the modem told.
TEST(ExtBothWaysPace, AToldRateBelowTheLinesIsOutgrown) {
  const Cell c{336000, 20, false};
  const CallResult told = RunCell(c, c.bitsPerSecond / 10);
  const CallResult untold = RunCell(c, 0);
  EXPECT_LE(told.callerEndedMs, untold.callerEndedMs * 110 / 100);
  std::printf("%s: call %.2f s with a tenth of the rate told, %.2f s with none\n", c.Name().c_str(),
              told.callerEndedMs / 1e3, untold.callerEndedMs / 1e3);
}

TEST(ExtBothWaysPace, TheToldRateCostsAFastLineNoTime) {
  const Cell c{33600, 150, true};
  const CallResult told = RunCell(c, c.bitsPerSecond);
  const CallResult untold = RunCell(c, 0);
  EXPECT_LE(told.callerEndedMs, untold.callerEndedMs * 102 / 100);
  // Each side's line is busy from its first file to its last data frame
  // (small frames two at a time until a rate is measured left it idle
  // half the time).
  for (const bool caller : {true, false}) {
    const auto& units = caller ? told.fromCaller : told.fromAnswerer;
    const LineTimes t = Replay(units, c.bitsPerSecond, EndFrameUs(caller ? told.fromAnswerer : told.fromCaller));
    EXPECT_LE(t.idleShare, 0.15) << (caller ? "caller" : "answerer");
    std::printf("%s %s: the line quiet %.1f%% of the data phase\n", c.Name().c_str(), caller ? "caller" : "answerer",
                t.idleShare * 100);
  }
  std::printf("%s: call %.2f s with the rate told, %.2f s without\n", c.Name().c_str(), told.callerEndedMs / 1e3,
              untold.callerEndedMs / 1e3);
}

}  // namespace
