// Little-endian numbers in byte buffers: the wire's and the files' order,
// byte for byte, and nothing written beyond the number's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/le_bytes.h"

using namespace brenko;

namespace {

TEST(LeBytes, LowestByteComesFirst) {
  const uint8_t bytes[8] = {0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
  EXPECT_EQ(ReadLe32(bytes), 0x12345678u);
  EXPECT_EQ(ReadLe64(bytes), 0x9ABCDEF012345678u);

  uint8_t out[9];
  std::fill(std::begin(out), std::end(out), 0xEE);
  WriteLe64(out, 0x9ABCDEF012345678u);
  EXPECT_TRUE(std::equal(bytes, bytes + 8, out));
  EXPECT_EQ(out[8], 0xEE);

  std::fill(std::begin(out), std::end(out), 0xEE);
  WriteLe32(out, 0xFFFFFFFFu);
  EXPECT_EQ(ReadLe32(out), 0xFFFFFFFFu);
  EXPECT_EQ(out[4], 0xEE);
}

}  // namespace
