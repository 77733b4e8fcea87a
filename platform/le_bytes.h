// Little-endian numbers in byte buffers (frame fields, the stored COMMCONFIG,
// the receiver's safe-length file), whatever the host's byte order.
#pragma once
#include <cstdint>

namespace brenko {

// The `n`-byte number at `p`, lowest byte first.
inline uint64_t ReadLe(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
// Writes the low `n` bytes of `v` at `p`, lowest byte first.
inline void WriteLe(uint8_t* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

inline uint32_t ReadLe32(const uint8_t* p) { return uint32_t(ReadLe(p, 4)); }
inline void WriteLe32(uint8_t* p, uint32_t v) { WriteLe(p, v, 4); }
inline uint64_t ReadLe64(const uint8_t* p) { return ReadLe(p, 8); }
inline void WriteLe64(uint8_t* p, uint64_t v) { WriteLe(p, v, 8); }

}  // namespace brenko
