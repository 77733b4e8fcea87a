// Texts kept in fixed fields (records, frame payloads, key buffers) that end
// at their first zero, or at the field's end when a damaged one has none.
#pragma once
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace brenko {

// The length of the text in a field of `size` bytes: up to its first zero,
// or `size` when there is none. Never reads past the field.
inline size_t FieldTextLength(const char* field, size_t size) { return strnlen(field, size); }

// The text of a fixed field, up to its first zero (or its whole width).
inline std::string FieldText(const char* field, size_t size) {
  return std::string(field, FieldTextLength(field, size));
}
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// A record field read in place as if its last byte were zero (as a record
// copied through the workers' `Terminated` reads): up to its zero, or up to
// its last byte when a damaged record has none.
template <size_t N>
std::string_view TerminatedFieldView(const char (&field)[N]) {
  return {field, FieldTextLength(field, N - 1)};
}

}  // namespace brenko
