#include "link/ext/sealed_frames.h"

#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

// Acknowledgements are numbered apart from the sequenced frames; their
// nonces have the top bit set, so the two never meet.
constexpr uint64_t kAckNonce = 1ull << 63;

NoiseBytes AssociatedData(const ExtFrame& f) {
  NoiseBytes ad(6);
  WireWriter(ad.data(), ad.size()).U8(uint8_t(f.type)).U8(f.flags).U32(f.seq);
  return ad;
}

uint64_t NonceOf(const ExtFrame& f) { return f.type == ExtType::Ack ? kAckNonce | f.seq : f.seq; }

}  // namespace

void SealedFrames::Seal(ExtFrame& f) { sealer_->Seal(NonceOf(f), AssociatedData(f), f.data); }

bool SealedFrames::Open(ExtFrame& f) {
  if (!sealer_) return f.type != ExtType::Refused;
  if (f.type == ExtType::Refused) {
    if (!opened_) wrongKey_ = true;
    return false;
  }
  std::vector<uint8_t> plain;
  if (!sealer_->Open(NonceOf(f), AssociatedData(f), f.data, plain)) {
    if (!opened_) wrongKey_ = true;
    return false;
  }
  if (f.type == ExtType::Ack) {
    if (f.seq <= lastAckIn_) return false;
    lastAckIn_ = f.seq;
  }
  if (!opened_ && secured_) secured_();
  opened_ = true;
  f.data = std::move(plain);
  return true;
}

}  // namespace brenko
