/*
 * Moves a cursor over a caller's buffer, every field going through Take, which either advances by
 * the whole field or sets the sticky error. A failed Take leaves the cursor where it was.
 */
#include "link/call/wire_bytes.h"

#include <cstring>

#include "platform/le_bytes.h"

namespace brenko {

const uint8_t* WireReader::Take(size_t n) {
  // Subtracting cannot wrap, since at_ never exceeds size_; at_ + n could. With size 10 and cursor
  // 8, n = 4 fails because 4 > 2.
  if (!ok_ || n > size_ - at_) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t* here = p_ + at_;
  at_ += n;
  return here;
}

uint64_t WireReader::Number(int width) {
  const uint8_t* here = Take(size_t(width));
  return here ? ReadLe(here, width) : 0;
}

void WireReader::Bytes(uint8_t* out, size_t n) {
  const uint8_t* here = Take(n);
  // An empty field may come with a null `out`, which memcpy and memset must not get.
  if (n == 0) return;
  if (here)
    std::memcpy(out, here, n);
  else
    std::memset(out, 0, n);
}

uint8_t* WireWriter::Take(size_t n) {
  if (!ok_ || n > size_ - at_) {
    ok_ = false;
    return nullptr;
  }
  uint8_t* here = p_ + at_;
  at_ += n;
  return here;
}

WireWriter& WireWriter::Number(uint64_t v, int width) {
  if (uint8_t* here = Take(size_t(width))) WriteLe(here, v, width);
  return *this;
}

WireWriter& WireWriter::Bytes(const uint8_t* from, size_t n) {
  uint8_t* here = Take(n);
  if (here && n) std::memcpy(here, from, n);
  return *this;
}

WireWriter& WireWriter::Zeros(size_t n) {
  uint8_t* here = Take(n);
  if (here && n) std::memset(here, 0, n);
  return *this;
}

}  // namespace brenko
