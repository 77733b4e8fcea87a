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
  Replayed,  // opened already, or below the window: a repeat, by the line or by someone
  Ahead,     // past the window: too far out of order
  Forged,    // changed, cut short, under another header or another key
};

// The receiving end, and its acceptance rule. expected() is the lowest
// number not yet opened (0 first). A record is opened only when the number
// the caller says it carries (from its frame header, which the tag covers)
// lies in the window [expected(), expected() + window) and was not opened
// before; below the window or opened already it is Replayed, past the
// window it is Ahead, both refused without decrypting. A window of 1 takes
// the records strictly in order; a wider one lets a windowed sender's
// frames arrive out of order (a lost one sent again later), each still at
// most once. A record that fails its tag changes nothing, so a damaged
// frame can come again.
class RecordOpener {
 public:
  static constexpr uint64_t kMaxWindow = 64;
  // `window` is held to 1..kMaxWindow.
  explicit RecordOpener(const NoiseCipher& cipher, uint64_t window = 1);

  uint64_t expected() const { return expected_; }
  RecordVerdict Open(uint64_t sequence, const NoiseBytes& header, const NoiseBytes& record, NoiseBytes& payload);
  // Refuses every number below `n` from now on, opened or not: for records
  // that may be lost for good and need not be waited for (acknowledgements,
  // each superseding the one before).
  void SkipTo(uint64_t n);

 private:
  void Advance();

  NoiseCipher cipher_;
  uint64_t window_;
  uint64_t expected_ = 0;
  uint64_t opened_ = 0;  // bit i: expected_ + i was opened (bit 0 never is)
};

}  // namespace brenko
