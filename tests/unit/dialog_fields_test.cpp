// The dialogs' field texts: unsigned decimal numbers and fixed-width texts.
#include <gtest/gtest.h>

#include <cstring>

#include "config/dialog_fields.h"
#include "platform/field_text.h"

using namespace brenko;

namespace {

TEST(DialogFields, UnsignedDecimalReadsDigitsAndGivesZeroForAnythingElse) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {
      {"", 0},           {"0", 0},          {"42", 42},        {"  7 ", 7},
      {"007", 7},        {"a", 0},          {"5a", 0},         {"1 2", 0},
      {"-1", 0},         {"+1", 0},         {"\xc0", 0},       {"4294967295", -1},
      {"2147483648", INT32_MIN},            {"4294967296", 0}, {"99999999999999999999", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadUnsignedDecimal(c.text), c.value);
  }
}

TEST(DialogFields, EveryStoredNumberReadsBackAsWritten) {
  for (int32_t v : {0, 1, 99, 60, INT32_MAX, INT32_MIN, -1}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ReadUnsignedDecimal(UnsignedDecimal(v)), v);
  }
  EXPECT_EQ(UnsignedDecimal(-1), "4294967295");
}

TEST(DialogFields, TextIntoAFieldIsCutToItsWidthAndZeroFilled) {
  char field[8];
  std::memset(field, 'x', sizeof field);
  CopyToField(field, "COM5");
  EXPECT_EQ(std::string(field, sizeof field), std::string("COM5\0\0\0\0", 8));
  CopyToField(field, "12345678901");
  EXPECT_EQ(std::string(field, sizeof field), std::string("1234567\0", 8));
  EXPECT_EQ(FieldText(field), "1234567");
  // A field without its zero (a damaged record) is read to its width only.
  std::memset(field, 'y', sizeof field);
  EXPECT_EQ(FieldText(field), "yyyyyyyy");
}

}  // namespace
