// Sealing and checking data frames and acknowledgements, against the
// protocol's own byte vectors.
#include <gtest/gtest.h>

#include <cstring>

#include "frames_scripted_port.h"

namespace {

LinkFrame DataFrame(const Bytes& data) {
  LinkFrame f{};
  f.kind = FRAME_DATA;
  std::memcpy(f.payload, data.data(), data.size());
  f.SetLength(uint32_t(data.size()));
  return f;
}

Bytes Head(const LinkFrame& f, int n) { return Bytes(f.Bytes(), f.Bytes() + n); }

TEST(FrameSeal, ThreeLettersGiveTheKnownBytes) {
  ScriptedLink link;
  LinkFrame f = DataFrame({'a', 'b', 'c'});
  ASSERT_TRUE(link.SealFrame(f));
  EXPECT_EQ(Head(f, 12),
            (Bytes{0x58, 0x0F, 0x75, 0x00, 0x35, 0x01, 0x00, 0x03, 0x2D, 0x61, 0x62, 0x63}));
  EXPECT_EQ(f.secondHalfCheck, 0x4D);
  EXPECT_TRUE(link.CheckFrame(f));
  EXPECT_EQ(Bytes(f.length, f.length + 4), (Bytes{3, 0, 0, 0}));
}

TEST(FrameSeal, FullBlockOfFFGivesTheKnownBytes) {
  ScriptedLink link;
  LinkFrame f = DataFrame(Bytes(PAYLOAD_SIZE, 0xFF));
  link.SealFrame(f);
  EXPECT_EQ(Head(f, 9), (Bytes{0x15, 0x0F, 0x58, 0x00, 0x19, 0xF5, 0x00, 0xF6, 0xB2}));
  EXPECT_EQ(f.secondHalfCheck, 0xB2);
  EXPECT_TRUE(link.CheckFrame(f));
  EXPECT_EQ(f.Length(), 246u);
}

TEST(FrameCheck, DamageAnywhereButByteThreeFailsAndLengthIsRestoredRegardless) {
  ScriptedLink link;
  LinkFrame sealed = DataFrame({'a', 'b', 'c', 0x10, 0x80});
  link.SealFrame(sealed);
  for (int pos = 0; pos < FRAME_SIZE; ++pos) {
    for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      LinkFrame f = sealed;
      f.Bytes()[pos] ^= flip;
      uint8_t byte7 = f.length[3];
      bool ok = link.CheckFrame(f);
      EXPECT_EQ(ok, pos == 3) << "byte " << pos << " flip " << int(flip);
      EXPECT_EQ(f.Length(), byte7) << "byte " << pos;
    }
  }
}

TEST(FrameCheck, RepeatNudgeFailsButItsCopyWithKind15Passes) {
  ScriptedLink link;
  LinkFrame nudge = DataFrame({1, 2, 3});
  link.SealFrame(nudge);
  nudge.kind = ACK_REPEAT;
  LinkFrame copy = nudge;
  EXPECT_FALSE(link.CheckFrame(nudge));
  copy.kind = FRAME_DATA;
  EXPECT_TRUE(link.CheckFrame(copy));
}

TEST(FrameCheck, ChangeThatKeepsEveryXorIsCaughtByTheSum) {
  ScriptedLink link;
  LinkFrame f = DataFrame({0x00});
  link.SealFrame(f);
  f.payload[0] ^= 0x02;
  f.payload[1] ^= 0x02;  // both in the first half: its XOR is unchanged, the sum is not
  EXPECT_FALSE(link.CheckFrame(f));
}

TEST(Ack, WireBytesAndChecks) {
  ScriptedLink link;
  struct Case {
    uint8_t code, check;
  } cases[] = {{FRAME_OK, 0x41}, {ACK_NEXT, 0x5C}, {ACK_REPEAT, 0x5F}};
  for (auto c : cases) {
    AckFrame a{c.code, 0};
    link.SealAck(a);
    EXPECT_EQ(a.check, c.check);
    EXPECT_TRUE(link.CheckAck(a));
  }
  EXPECT_FALSE(link.CheckAck(AckFrame{0x12, 0x5C}));
}

TEST(NoMoreFiles, WritesTheBufferWithKind13AndStaleChecks) {
  ScriptedLink link;
  link.frame.frameCheck = 0x77;
  link.frame.payload[5] = 9;
  EXPECT_TRUE(link.SendNoMoreFiles());
  ASSERT_EQ(link.scripted->writes.size(), 1u);
  const Bytes& w = link.scripted->writes[0];
  ASSERT_EQ(w.size(), 256u);
  EXPECT_EQ(w[1], 13);
  EXPECT_EQ(w[0], 0x77);
  EXPECT_EQ(w[9 + 5], 9);
}

}  // namespace
