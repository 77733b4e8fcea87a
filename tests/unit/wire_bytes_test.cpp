// The wire's field reader and writer: each width lowest byte first, and an
// over-run that sets the error for good, yields zeros and writes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/call/wire_bytes.h"

using namespace brenko;

namespace {

using Bytes = std::vector<uint8_t>;

// The tests run the wire writer and reader over small buffers and compare both the bytes and the
// state left behind. kFields pairs a width and a value with the bytes expected, and Put and Get
// turn that run-time width into the matching member call, so one loop covers every width in both
// directions. The over-run tests use the same two helpers on buffers one byte too short. Output
// buffers that could show a stray write are filled with 0xEE beforehand.
struct Field {
  int width;
  uint64_t value;
  Bytes bytes;
};

const Field kFields[] = {
    {1, 0xA5, {0xA5}},
    {2, 0x5EB7, {0xB7, 0x5E}},
    {2, 0xFFFF, {0xFF, 0xFF}},
    {4, 0xA1B2C3D4, {0xD4, 0xC3, 0xB2, 0xA1}},
    {4, 1, {1, 0, 0, 0}},
    {8, 0x0102030405060708, {8, 7, 6, 5, 4, 3, 2, 1}},
    {8, 1ull << 63, {0, 0, 0, 0, 0, 0, 0, 0x80}},
};

// Any width other than 1, 2 or 4 goes out as eight bytes. The casts keep the low bits, so the
// over-run test can pass one large value for every width.
void Put(WireWriter& w, int width, uint64_t v) {
  switch (width) {
    case 1: w.U8(uint8_t(v)); break;
    case 2: w.U16(uint16_t(v)); break;
    case 4: w.U32(uint32_t(v)); break;
    default: w.U64(v); break;
  }
}

uint64_t Get(WireReader& r, int width) {
  switch (width) {
    case 1: return r.U8();
    case 2: return r.U16();
    case 4: return r.U32();
    default: return r.U64();
  }
}

}  // namespace

TEST(WireBytes, EachWidthLowestByteFirstBothWays) {
  for (const Field& f : kFields) {
    // One byte more than the field needs, and the writer is told of it: a write that is too wide
    // lands in the spare byte instead of tripping the error.
    Bytes out(f.bytes.size() + 1, 0xEE);
    WireWriter w(out.data(), out.size());
    Put(w, f.width, f.value);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.offset(), f.bytes.size());
    EXPECT_EQ(Bytes(out.begin(), out.end() - 1), f.bytes) << f.value;
    EXPECT_EQ(out.back(), 0xEE) << "nothing beyond the field's width";

    WireReader r(f.bytes.data(), f.bytes.size());
    EXPECT_EQ(Get(r, f.width), f.value);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.left(), 0u);
  }
}

TEST(WireBytes, ALayoutInOrderAsTheFrameHeaderHasIt) {
  const uint8_t run[3] = {'a', 'b', 'c'};
  // Exactly the size of the layout: 1 + 1 + 2 + 4 + 3 + 2 + 2 = 15, so one byte too many anywhere
  // would fail the writer.
  Bytes out(15);
  WireWriter w(out.data(), out.size());
  w.U8(0xB7).U8(0x5E).U16(0x0102).U32(0x0A0B0C0D).Bytes(run, 3).Zeros(2).U16(0xBEEF);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(out, (Bytes{0xB7, 0x5E, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 'a', 'b', 'c', 0, 0, 0xEF, 0xBE}));

  WireReader r(out.data(), out.size());
  uint8_t back[3];
  EXPECT_EQ(r.U8(), 0xB7);
  EXPECT_EQ(r.U8(), 0x5E);
  EXPECT_EQ(r.U16(), 0x0102);
  EXPECT_EQ(r.U32(), 0x0A0B0C0Du);
  r.Bytes(back, 3);
  r.Skip(2);
  EXPECT_EQ(r.U16(), 0xBEEF);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(Bytes(back, back + 3), Bytes(run, run + 3));
}

// Every width, and a byte run, one byte short of what is left: the error is
// set, the value is zero, and a later read that would fit yields zero too.
TEST(WireBytes, AReadPastTheEndSetsTheErrorForGoodAndYieldsZeros) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int width : {1, 2, 4, 8}) {
    WireReader r(data.data(), size_t(width) - 1);
    EXPECT_EQ(Get(r, width), 0u) << width;
    EXPECT_FALSE(r.ok()) << width;
    // The unread bytes are given up with the error: for width 8 seven were there, and still none
    // are left.
    EXPECT_EQ(r.left(), 0u);
  }
  {
    WireReader r(data.data(), data.size());
    EXPECT_EQ(r.U64(), 0x0807060504030201u);
    EXPECT_EQ(r.U16(), 0u) << "one byte left, two asked";
    EXPECT_EQ(r.U8(), 0u) << "would fit, but the error sticks";
    EXPECT_FALSE(r.ok());
  }
  {
    WireReader r(data.data(), 2);
    uint8_t run[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    r.Bytes(run, 4);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(Bytes(run, run + 4), Bytes(4, 0)) << "a run past the end reads as zeros";
  }
  {
    WireReader r(data.data(), data.size());
    r.Skip(10);
    EXPECT_FALSE(r.ok()) << "skipping past the end counts too";
    EXPECT_EQ(r.U8(), 0u);
  }
}

TEST(WireBytes, AWritePastTheEndSetsTheErrorForGoodAndWritesNothing) {
  for (int width : {1, 2, 4, 8}) {
    Bytes out(8, 0xEE);
    WireWriter w(out.data(), size_t(width) - 1);
    // The low bytes of this value are 0xFF, unlike the 0xEE fill, so even a partial write would
    // show.
    Put(w, width, ~uint64_t(0) >> 1);
    EXPECT_FALSE(w.ok()) << width;
    EXPECT_EQ(out, Bytes(8, 0xEE)) << width;
  }
  Bytes out(4, 0xEE);
  const uint8_t run[3] = {1, 2, 3};
  WireWriter w(out.data(), out.size());
  // U16 takes two of the four bytes and the run of three does not fit in the rest. U8 and Zeros(1)
  // would each fit.
  w.U16(0x0201).Bytes(run, 3).U8(9).Zeros(1);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(out, (Bytes{1, 2, 0xEE, 0xEE})) << "nothing after the over-run, even what would fit";
}
