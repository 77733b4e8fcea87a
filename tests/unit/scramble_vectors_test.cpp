// Both scramblers against fixed vectors: a change to the table or to the
// algorithm would make every stored config.bin and key unreadable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "config/scramble.h"

using namespace brenko;

namespace {

std::vector<uint8_t> Scrambled(std::vector<uint8_t> data, const char* key) {
  ScrambleBlock(data.data(), key, int32_t(data.size()));
  return data;
}

TEST(ScrambleTable, HoldsEachValueFromOneTo31Once) {
  std::vector<uint8_t> values(ScrambleTable, ScrambleTable + kScrambleTableSize);
  std::sort(values.begin(), values.end());
  for (int i = 0; i < kScrambleTableSize; ++i) EXPECT_EQ(values[i], i + 1);
}

TEST(ScrambleBlock, MatchesVectors) {
  // 34 zero bytes: key, table (wrapping after 31) and position alone.
  const std::vector<uint8_t> zeros34 = {
      0x4D, 0x76, 0x65, 0x43, 0x76, 0x78, 0x5D, 0x7E, 0x78, 0x57, 0x6D, 0x7C,
      0x5D, 0x6F, 0x64, 0x5B, 0x79, 0x70, 0x5C, 0x67, 0x70, 0x54, 0x65, 0x6D,
      0x5C, 0x67, 0x6B, 0x44, 0x78, 0x69, 0x4C, 0x7C, 0x4B, 0x74};
  EXPECT_EQ(Scrambled(std::vector<uint8_t>(34, 0), "Key"), zeros34);

  // A CP1251 key on data that is not zero.
  const std::vector<uint8_t> cyrillic = {0x8C, 0xB9, 0xA0, 0xBC, 0x9D, 0xAF, 0xAE, 0xAB};
  EXPECT_EQ(Scrambled({0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47}, "Ключ"), cyrillic);

  // The position byte wraps at 256.
  std::vector<uint8_t> long260 = Scrambled(std::vector<uint8_t>(260, 0), "k");
  const std::vector<uint8_t> tail = {0x85, 0x88, 0x62, 0x7F, 0x6B, 0x66};
  EXPECT_EQ(std::vector<uint8_t>(long260.begin() + 254, long260.end()), tail);
}

TEST(ScrambleBlock, TwiceRestoresAndEmptyKeyOrLengthDoNothing) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  EXPECT_NE(Scrambled(data, "secret"), data);
  EXPECT_EQ(Scrambled(Scrambled(data, "secret"), "secret"), data);
  EXPECT_EQ(Scrambled(data, ""), data);

  std::vector<uint8_t> copy = data;
  ScrambleBlock(copy.data(), "secret", 0);
  ScrambleBlock(copy.data(), "secret", -5);
  EXPECT_EQ(copy, data);
}

TEST(ScrambleKey, MatchesVectorsAndKeepsPositionZero) {
  struct Case {
    const char* text;
    std::vector<uint8_t> stored;
  } cases[] = {
      {"secret", {0x73, 0x63, 0x71, 0x6C, 0x6E, 0x63}},
      {"Пароль", {0xCF, 0xE6, 0xE2, 0xF0, 0xE0, 0xEB}},
      {"Z", {0x5A}},  // one character is stored as it is
  };
  for (const Case& c : cases) {
    char text[256] = {};
    std::strcpy(text, c.text);
    ScrambleKey(text);
    EXPECT_EQ(std::vector<uint8_t>(text, text + std::strlen(c.text)), c.stored) << c.text;
    EXPECT_EQ(text[std::strlen(c.text)], 0) << c.text;
    EXPECT_STREQ(ScrambleKey(text), c.text);
  }
}

TEST(ScrambleKey, TableWrapsAndScramblingStopsAtPosition254) {
  char text[256];
  std::memset(text, 'x', 255);
  text[0] = 'A';
  text[255] = 0;
  ScrambleKey(text);
  const uint8_t around31[] = {0x79, 0x75, 0x61, 0x7E, 0x6A, 0x66};  // positions 29..34
  EXPECT_EQ(std::memcmp(text + 29, around31, sizeof around31), 0);
  EXPECT_EQ(text[0], 'A');
  EXPECT_NE(text[254], 'x');
  EXPECT_EQ(text[255], 0);
}

TEST(ScrambleKey, CharacterEqualToItsTableByteEndsTheStoredKey) {
  // Only a control character can equal a table byte; the stored key then
  // ends before it, and unscrambling gives back the shortened key.
  char text[8] = {'a', 'b', char(ScrambleTable[1]), 'c', 0};
  ScrambleKey(text);
  EXPECT_EQ(std::strlen(text), 2u);
  EXPECT_STREQ(ScrambleKey(text), "ab");
}

TEST(ScrambleKey, EmptyTextTouchesNothingBehindItsEnd) {
  char text[4] = {0, 'q', 'r', 0};
  ScrambleKey(text);
  EXPECT_EQ(text[1], 'q');
  EXPECT_EQ(text[2], 'r');
}

}  // namespace
