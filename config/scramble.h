// The two scramblers of config.bin and of the stored key.
#pragma once
#include <cstdint>

namespace brenko {

inline constexpr int kScrambleTableSize = 31;
extern const uint8_t ScrambleTable[kScrambleTableSize];

// Scrambles or unscrambles `length` bytes in place with the zero-terminated
// `key`; an empty key leaves the data as it is. Its own inverse.
void ScrambleBlock(void* data, const char* key, int32_t length);
// Scrambles or unscrambles a key text in place (position 0 stays); returns it.
char* ScrambleKey(char* text);

}  // namespace brenko
