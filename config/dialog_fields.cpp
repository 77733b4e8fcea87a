/*
 * Converts between the text of dialog fields and the 32-bit numbers and fixed char arrays of the
 * records.
 */
#include "config/dialog_fields.h"

#include <cstdio>
#include <cstring>

namespace brenko {

int32_t ReadUnsignedDecimal(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return 0;
  size_t end = text.find_last_not_of(' ') + 1;
  uint64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + uint64_t(c - '0');
    // Checked after each digit, so the 64-bit value cannot wrap however long the text is.
    if (value > UINT32_MAX) return 0;
  }
  // 4294967295 is kept as -1, and UnsignedDecimal turns that back into 4294967295.
  return int32_t(uint32_t(value));
}

std::string UnsignedDecimal(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", unsigned(uint32_t(value)));
  return text;
}

void CopyToField(char* field, size_t size, const std::string& text) {
  size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

}  // namespace brenko
