/*
 * Checks the running hash against the well-known SHA-256 digests of the empty input and of "abc",
 * the latter fed in two pieces with a look in between.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/store/content_hash.h"

using namespace brenko;

namespace {

std::string Hex(const ContentHash& h) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : h) {
    // The high four bits go first, so 0xe3 prints as "e3".
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(ContentHash, KnownDigestsAndPeekingMidway) {
  ContentHasher h;
  EXPECT_EQ(Hex(h.Peek()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  h.Add(reinterpret_cast<const uint8_t*>("ab"), 2);
  (void)h.Peek();  // a look midway changes nothing of what follows
  h.Add(reinterpret_cast<const uint8_t*>("c"), 1);
  EXPECT_EQ(Hex(h.Peek()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
