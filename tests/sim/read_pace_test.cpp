// The bounded read on a slow line, in virtual time: a frame that takes
// longer to arrive than one read allows is complete with its last byte.
#include <gtest/gtest.h>

#include <thread>

#include "tests/sim/sim_call.h"

namespace {

struct Case {
  uint32_t bitsPerSecond, latencyMs;
};

// Virtual milliseconds from the write of one frame until ReadExact on the
// other end returns it, with the bytes it returned.
uint64_t FrameReadMs(Case c, sim::Bytes& got, bool& ok) {
  VirtualTime time;
  SimLine line(time, 1, {c.bitsPerSecond, c.latencyMs});
  int senderId = time.Join(), receiverId = time.Join();
  sim::Station sender(time, line, 0, senderId), receiver(time, line, 1, receiverId);
  const sim::Bytes frame = sim::Pattern(FRAME_SIZE);
  uint64_t doneMs = 0;
  got.assign(FRAME_SIZE, 0);
  std::thread tx([&] {
    sender.port->Write(frame.data(), FRAME_SIZE);
    time.Leave(senderId);
  });
  std::thread rx([&] {
    ok = receiver.ReadExact(got.data(), FRAME_SIZE, 20);
    doneMs = receiver.clock().TickMs();
    time.Leave(receiverId);
  });
  tx.join();
  rx.join();
  return doneMs;
}

TEST(ReadExactPace, AFrameSlowerThanOneReadEndsWithItsLastByte) {
  // 2400 bit/s: 1067 ms a frame against a read of 306 ms; 9600 with a long
  // latency: the frame ends just after the first read's time is up.
  for (Case c : {Case{2400, 0}, Case{2400, 60}, Case{9600, 40}}) {
    sim::Bytes got;
    bool ok = false;
    uint64_t took = FrameReadMs(c, got, ok);
    const uint64_t lastByte = c.latencyMs + FRAME_SIZE * 10 * 1000 / c.bitsPerSecond;
    EXPECT_TRUE(ok) << c.bitsPerSecond;
    EXPECT_EQ(got, sim::Pattern(FRAME_SIZE)) << c.bitsPerSecond;
    // At most one 10 ms pause late; waiting out the 50 ms interval
    // time-out after the last byte is what this guards against.
    EXPECT_GE(took, lastByte) << c.bitsPerSecond;
    EXPECT_LE(took, lastByte + 12) << c.bitsPerSecond << "/" << c.latencyMs;
  }
}

}  // namespace
