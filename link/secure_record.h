// The records of a secure call once its handshake has split: one extended
// frame's payload each, sealed with ChaCha20-Poly1305 under the direction's
// key, the record's 64-bit sequence number as the nonce (Noise's transport
// rule) and the frame's header as associated data.
//
// On the wire a record is the encrypted payload followed by the 16-byte tag;
// the sequence number itself is not sent in it (the header may carry it):
// both ends count.
#pragma once
#include <cstdint>

#include "link/noise_handshake.h"

namespace brenko {

inline constexpr size_t kRecordOverhead = kNoiseTagLength;

// The sending end: numbers its records 0, 1, 2, ... in the order sealed.
class RecordSealer {
 public:
  explicit RecordSealer(const NoiseCipher& cipher) : cipher_(cipher) {}

  // The number the next record gets.
  uint64_t next() const { return next_; }
  // Seals `payload` under number next() and the given header, then counts
  // on. False (nothing counted) once 2^64-1 numbers are used up, which no
  // call reaches.
  bool Seal(const NoiseBytes& header, const NoiseBytes& payload, NoiseBytes& record);

 private:
  NoiseCipher cipher_;
  uint64_t next_ = 0;
};

enum class RecordVerdict {
  Opened,    // authentic and the one expected: `payload` holds it
  Replayed,  // a number already opened: a repeat, by the line or by someone
  Ahead,     // past the one expected: a record was skipped or reordered
  Forged,    // changed, cut short, under another header or another key
};

// The receiving end. The acceptance rule is a window of one: a record is
// opened only under the number one past the last opened (0 first), which
// expected() tells. The caller says which number it takes the record to
// carry (from its frame header, which the tag covers); anything but the
// expected one is refused without decrypting, and a record that fails its
// tag leaves the count where it was, so a damaged frame can be sent again.
class RecordOpener {
 public:
  explicit RecordOpener(const NoiseCipher& cipher) : cipher_(cipher) {}

  uint64_t expected() const { return expected_; }
  RecordVerdict Open(uint64_t sequence, const NoiseBytes& header, const NoiseBytes& record, NoiseBytes& payload);

 private:
  NoiseCipher cipher_;
  uint64_t expected_ = 0;
};

}  // namespace brenko
