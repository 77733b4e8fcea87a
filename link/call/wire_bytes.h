// Fields of the wire's byte layouts (frame headers, the agreement block,
// acknowledgements, associated data), read and written in order,
// little-endian, over a buffer of known size.
//
// Both keep a sticky error instead of checking every field: a read or
// write that would pass the end sets it, and from then on a reader yields
// zeros and a writer writes nothing. A caller lays out or takes apart the
// whole layout and checks ok() once at the end.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brenko {

class WireReader {
 public:
  WireReader(const uint8_t* bytes, size_t size) : p_(bytes), size_(size) {}

  uint8_t U8() { return uint8_t(Number(1)); }
  uint16_t U16() { return uint16_t(Number(2)); }
  uint32_t U32() { return uint32_t(Number(4)); }
  uint64_t U64() { return Number(8); }
  // `n` bytes into `out` (zeros once the error is set).
  void Bytes(uint8_t* out, size_t n);
  void Skip(size_t n) { Take(n); }

  bool ok() const { return ok_; }
  size_t offset() const { return at_; }
  size_t left() const { return ok_ ? size_ - at_ : 0; }

 private:
  uint64_t Number(int width);
  // Where the next `n` bytes begin; null (and the error set) past the end.
  const uint8_t* Take(size_t n);

  const uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

class WireWriter {
 public:
  WireWriter(uint8_t* bytes, size_t size) : p_(bytes), size_(size) {}

  WireWriter& U8(uint8_t v) { return Number(v, 1); }
  WireWriter& U16(uint16_t v) { return Number(v, 2); }
  WireWriter& U32(uint32_t v) { return Number(v, 4); }
  WireWriter& U64(uint64_t v) { return Number(v, 8); }
  WireWriter& Bytes(const uint8_t* from, size_t n);
  WireWriter& Zeros(size_t n);

  bool ok() const { return ok_; }
  size_t offset() const { return at_; }

 private:
  WireWriter& Number(uint64_t v, int width);
  uint8_t* Take(size_t n);

  uint8_t* p_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace brenko
