#include "app/win32/wide_text.h"

#include <windows.h>

#include <cstring>

namespace brenko {

namespace {

constexpr UINT kProgramCodePage = 1251;

}  // namespace

std::wstring Wide(const char* cp1251) {
  if (!cp1251 || !cp1251[0]) return std::wstring();
  int length = int(std::strlen(cp1251));
  // A single-byte code page: one UTF-16 unit a byte.
  std::wstring wide(size_t(length), L'\0');
  int made = MultiByteToWideChar(kProgramCodePage, 0, cp1251, length, wide.data(), length);
  wide.resize(size_t(made > 0 ? made : 0));
  return wide;
}

}  // namespace brenko
