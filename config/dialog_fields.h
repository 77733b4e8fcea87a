// Reading and writing the texts of the dialogs' fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace brenko {

// The unsigned decimal number a field holds, as its 32-bit pattern: blanks
// around the digits are allowed; an empty field, any other character or a
// number past 4294967295 gives 0.
int32_t ReadUnsignedDecimal(const std::string& text);
// `value` written as an unsigned decimal number (the inverse of the above).
std::string UnsignedDecimal(int32_t value);

// Copies `text` into a fixed field of `size` bytes and fills the rest with
// zeros; a text of `size` or more characters is cut to `size` - 1.
void CopyToField(char* field, size_t size, const std::string& text);

template <size_t N>
void CopyToField(char (&field)[N], const std::string& text) { CopyToField(field, N, text); }

}  // namespace brenko
