// The scramblers of config.bin (ScrambleBlock) and of the stored key
// (ScrambleKey). Both are their own inverse.
#include "config/scramble.h"

#include <cstring>

namespace brenko {

// Every value of 0x01..0x1F exactly once: a typed character (0x20 and up)
// never scrambles to zero, so a stored key is never cut short by its own
// scrambling. Changing a value makes every stored file and key unreadable.
const uint8_t ScrambleTable[kScrambleTableSize] = {
    0x06, 0x12, 0x1E, 0x0B, 0x17, 0x04, 0x10, 0x1C, 0x09, 0x15, 0x02,
    0x0E, 0x1A, 0x07, 0x13, 0x1F, 0x0C, 0x18, 0x05, 0x11, 0x1D, 0x0A,
    0x16, 0x03, 0x0F, 0x1B, 0x08, 0x14, 0x01, 0x0D, 0x19,
};

void ScrambleBlock(void* data, const char* key, int32_t length) {
  const size_t keyLength = std::strlen(key);
  if (keyLength == 0 || length <= 0) return;
  auto* bytes = static_cast<uint8_t*>(data);
  size_t k = 0;
  int t = 0;
  for (int32_t i = 0; i < length; ++i) {
    bytes[i] ^= uint8_t(key[k]) ^ ScrambleTable[t] ^ uint8_t(i & 0xFF);
    if (++k == keyLength) k = 0;
    if (++t == kScrambleTableSize) t = 0;
  }
}

char* ScrambleKey(char* text) {
  // An empty text ends at position 0; nothing behind it is ours to touch.
  if (text[0] == 0) return text;
  int t = 0;
  for (int i = 1; i <= 254; ++i) {
    if (text[i] == 0) break;
    text[i] = char(uint8_t(text[i]) ^ ScrambleTable[t]);
    if (++t == kScrambleTableSize) t = 0;
  }
  return text;
}

}  // namespace brenko
