// Texts of fixed fields: the whole-width reading and the in-place reading
// that stops before a damaged field's last byte.
#include <gtest/gtest.h>

#include <string>

#include "platform/field_text.h"

using namespace brenko;

namespace {

TEST(FieldText, EndsAtTheFirstZeroOrAtTheFieldsEdge) {
  struct Case {
    std::string bytes;  // all 8 bytes of the field
    std::string text, view;
  } cases[] = {
      {std::string("COM5\0\0\0\0", 8), "COM5", "COM5"},
      {std::string("ab\0cdefg", 8), "ab", "ab"},
      {std::string("\0bcdefgh", 8), "", ""},
      {std::string("1234567\0", 8), "1234567", "1234567"},
      // No zero at all: the whole width, or all but the last byte in place.
      {"yyyyyyyz", "yyyyyyyz", "yyyyyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char field[8];
    c.bytes.copy(field, sizeof field);
    EXPECT_EQ(FieldText(field), c.text);
    EXPECT_EQ(FieldText(field, sizeof field), c.text);
    EXPECT_EQ(TerminatedFieldView(field), c.view);
    EXPECT_EQ(FieldTextLength(field, sizeof field), c.text.size());
  }
}

TEST(FieldText, NeverReadsPastTheSizeGiven) {
  // The bytes behind the given size are no part of the field.
  const char bytes[] = {'a', 'b', 'c', 'd', '\0'};
  EXPECT_EQ(FieldText(bytes, 3), "abc");
  EXPECT_EQ(FieldTextLength(bytes, 3), 3u);
  EXPECT_EQ(FieldTextLength(bytes, 0), 0u);
}

}  // namespace
