/*
 * Numbers and seals outgoing records, and opens incoming ones against a sliding bitmap of the
 * numbers already seen.
 */
#include "link/secure_record.h"

#include <algorithm>

namespace brenko {

bool RecordSealer::Seal(const NoiseBytes& header, const NoiseBytes& payload, NoiseBytes& record) {
  if (!cipher_.Seal(next_, header, payload.data(), payload.size(), record)) return false;
  ++next_;
  return true;
}

RecordOpener::RecordOpener(const NoiseCipher& cipher, uint64_t window)
    : cipher_(cipher), window_(std::clamp<uint64_t>(window, 1, kMaxWindow)) {}

RecordVerdict RecordOpener::Open(uint64_t sequence, const NoiseBytes& header, const NoiseBytes& record,
                                 NoiseBytes& payload) {
  payload.clear();
  if (sequence < expected_) return RecordVerdict::Replayed;
  uint64_t offset = sequence - expected_;
  // With window_ at most 64, this also keeps the shifts below within the bitmap's width.
  if (offset >= window_) return RecordVerdict::Ahead;
  if ((opened_ >> offset) & 1) return RecordVerdict::Replayed;
  if (!cipher_.Open(sequence, header, record.data(), record.size(), payload)) return RecordVerdict::Forged;
  opened_ |= uint64_t(1) << offset;
  Advance();
  return RecordVerdict::Opened;
}

void RecordOpener::SkipTo(uint64_t n) {
  if (n <= expected_) return;
  uint64_t shift = n - expected_;
  // Shifting a 64-bit value by 64 or more is undefined, hence the separate case.
  opened_ = shift >= 64 ? 0 : opened_ >> shift;
  expected_ = n;
  // With expected_ 5 and 7 already opened, opened_ is binary 100; SkipTo(7) shifts it to 1, and
  // this moves expected_ on to 8.
  Advance();
}

// The window's low edge moves past every number opened in a row.
void RecordOpener::Advance() {
  while (opened_ & 1) {
    opened_ >>= 1;
    ++expected_;
  }
}

}  // namespace brenko
