// Texts carried in a frame's payload.
#include "link/basic/payload_text.h"

#include <cstring>

#include "platform/field_text.h"

namespace brenko {

std::string PayloadText(const LinkFrame& f) {
  return FieldText(reinterpret_cast<const char*>(f.payload), PAYLOAD_SIZE);
}

bool PutPayloadText(LinkFrame& f, const char* text) {
  size_t n = strnlen(text, PAYLOAD_SIZE);
  if (n >= size_t(PAYLOAD_SIZE)) return false;
  std::memcpy(f.payload, text, n + 1);
  return true;
}

bool PutOnlyPayloadText(LinkFrame& f, const char* text) {
  if (!PutPayloadText(f, text)) return false;
  size_t n = std::strlen(text) + 1;
  std::memset(f.payload + n, 0, PAYLOAD_SIZE - n);
  return true;
}

}  // namespace brenko
