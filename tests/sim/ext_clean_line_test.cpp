// On a clean line the extended transfer sends every frame once, whatever
// the rate and round trip: a slow line holds many frames queued, and none
// of them may be taken for lost while it waits its turn. Nor does anything
// else take the line's time.
#include <gtest/gtest.h>

#include "link/ext/ext_frames.h"
#include "sim_call.h"

namespace {

using namespace sim;

TEST(ExtCleanLine, NoFrameGoesTwice) {
  struct Cell {
    uint32_t bitsPerSecond, latencyMs;
    size_t size;
  } cells[] = {{2400, 0, 60000}, {2400, 150, 60000}, {9600, 150, 120000}, {33600, 0, 200000}, {57600, 150, 200000}};
  for (const Cell& c : cells) {
    Dirs dirs("clean");
    Bytes content = Pattern(c.size, 7);
    WriteAll(dirs.outbox / "x.bin", content);
    Call call;
    call.callerExtended = call.answererExtended = true;
    call.line.bitsPerSecond = c.bitsPerSecond;
    call.line.latencyMs = c.latencyMs;
    CallResult r = RunCall(dirs, call);
    const std::string cell = std::to_string(c.bitsPerSecond) + " bit/s, " + std::to_string(c.latencyMs) + " ms";
    ASSERT_EQ(r.delivered.size(), 1u) << cell;
    EXPECT_EQ(ReadAll(dirs.inbox / "x.bin"), content) << cell;
    EXPECT_EQ(r.callerLost, 0) << cell << ": bytes sent again";
    EXPECT_EQ(r.answererLost, 0) << cell << ": bytes received twice";
    // The caller answers the answerer's end frame (it has no files for us)
    // and, in a secure call, proves its key: a few acknowledgements, not
    // one a second for the whole file.
    int acks = 0;
    for (const LineUnit& u : r.fromCaller)
      acks += u.bytes.size() > kExtHeaderSize && u.bytes[0] == kExtSync0 && u.bytes[2] == uint8_t(ExtType::Ack);
    EXPECT_LE(acks, 4) << cell << ": acknowledgements from the caller";
  }
}

}  // namespace
