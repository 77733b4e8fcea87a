/*
 * Writes and reads the 48-byte negotiation block inside a frame's payload. The reader fills `out`
 * only once marker, stage, version and CRC match; it copies the nonces without comparing them,
 * which is left to its caller.
 */
#include "link/ext_negotiation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "link/ext_frames.h"
#include "platform/le_bytes.h"

namespace brenko {

namespace {

constexpr uint8_t kMagic[4] = {'B', 'r', 'X', '1'};
constexpr uint8_t kVersion = 1;

uint32_t BlockCrc(const uint8_t* p) { return uint32_t(crc32(crc32(0L, Z_NULL, 0), p, 44)); }

}  // namespace

void PutNegotiation(LinkFrame& frame, NegotiationStage stage, const Negotiation& n) {
  uint8_t* p = frame.payload + kNegotiationAt;
  // Clears leftovers, so unused bytes, and in an offer the answerer's nonce, go as zero.
  std::memset(p, 0, kNegotiationSize);
  std::memcpy(p, kMagic, 4);
  p[4] = stage;
  p[5] = kVersion;
  p[6] = uint8_t(n.features);
  p[7] = uint8_t(n.features >> 8);
  std::copy(n.caller.begin(), n.caller.end(), p + 8);
  if (stage != kOffer) std::copy(n.answerer.begin(), n.answerer.end(), p + 16);
  // Our own limit goes out, not `n.peerMaxData`; the far side reads it as its peer's.
  WriteLe32(p + 24, uint32_t(kExtMaxData));
  // Comes last, since the CRC covers the 44 bytes before it.
  WriteLe32(p + 44, BlockCrc(p));
}

bool ReadNegotiation(const LinkFrame& frame, NegotiationStage stage, Negotiation& out) {
  const uint8_t* p = frame.payload + kNegotiationAt;
  if (std::memcmp(p, kMagic, 4) != 0 || p[4] != stage || p[5] != kVersion) return false;
  if (ReadLe32(p + 44) != BlockCrc(p)) return false;
  out.features = uint16_t(p[6] | p[7] << 8);
  std::copy(p + 8, p + 16, out.caller.begin());
  if (stage != kOffer) std::copy(p + 16, p + 24, out.answerer.begin());
  out.peerMaxData = ReadLe32(p + 24);
  return true;
}

}  // namespace brenko
