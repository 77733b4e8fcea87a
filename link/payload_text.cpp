// Texts carried in a frame's payload.
#include "link/payload_text.h"

#include <cstring>

std::string PayloadText(const LinkFrame& f) {
  const void* end = std::memchr(f.payload, 0, PAYLOAD_SIZE);
  size_t n = end ? size_t(static_cast<const uint8_t*>(end) - f.payload) : size_t(PAYLOAD_SIZE);
  return std::string(reinterpret_cast<const char*>(f.payload), n);
}

bool PutPayloadText(LinkFrame& f, const char* text) {
  size_t n = strnlen(text, PAYLOAD_SIZE);
  if (n >= size_t(PAYLOAD_SIZE)) return false;
  std::memcpy(f.payload, text, n + 1);
  return true;
}
