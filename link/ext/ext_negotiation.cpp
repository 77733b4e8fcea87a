/*
 * Writes and checks the block two stations exchange inside an ordinary frame's payload to agree on
 * the extended transfer. Writing and reading walk the same fields in the same order, so a change
 * to one needs the same change in the other. Reading parses into locals first and fills the result
 * once marker, stage, version and checksum have matched, so a rejected block leaves the caller's
 * values as they were.
 */
#include "link/ext/ext_negotiation.h"

#include <zlib.h>

#include <cstring>

#include "link/ext/ext_frames.h"
#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

constexpr uint8_t kMagic[4] = {'B', 'r', 'X', '1'};
constexpr uint8_t kVersion = 1;
constexpr size_t kReservedSize = 16;

// Covers the 48-byte block less its own last four bytes, so every other field must be written
// before it is computed.
uint32_t BlockCrc(const uint8_t* p) { return uint32_t(crc32(crc32(0L, Z_NULL, 0), p, 44)); }

}  // namespace

void PutNegotiation(LinkFrame& frame, NegotiationStage stage, const Negotiation& n, const uint8_t* reserved) {
  uint8_t* p = frame.payload + kNegotiationAt;
  const Nonce answerer = stage == kOffer ? Nonce{} : n.answerer;
  WireWriter w(p, kNegotiationSize);
  w.Bytes(kMagic, sizeof kMagic).U8(stage).U8(kVersion).U16(n.features);
  w.Bytes(n.caller.data(), n.caller.size()).Bytes(answerer.data(), answerer.size());
  w.U32(uint32_t(kExtMaxData));
  if (reserved)
    w.Bytes(reserved, kReservedSize);
  else
    w.Zeros(kReservedSize);
  w.U32(BlockCrc(p));
}

bool ReadNegotiation(const LinkFrame& frame, NegotiationStage stage, Negotiation& out, uint8_t* reserved) {
  const uint8_t* p = frame.payload + kNegotiationAt;
  WireReader r(p, kNegotiationSize);
  uint8_t magic[sizeof kMagic];
  r.Bytes(magic, sizeof magic);
  const uint8_t stageSeen = r.U8(), version = r.U8();
  const uint16_t features = r.U16();
  Nonce caller, answerer;
  r.Bytes(caller.data(), caller.size());
  r.Bytes(answerer.data(), answerer.size());
  const uint32_t peerMaxData = r.U32();
  uint8_t tail[kReservedSize];
  r.Bytes(tail, sizeof tail);
  const uint32_t crc = r.U32();
  if (!r.ok() || std::memcmp(magic, kMagic, sizeof magic) != 0 || stageSeen != stage || version != kVersion ||
      crc != BlockCrc(p))
    return false;
  out.features = features;
  out.caller = caller;
  // PutNegotiation sends zeros here in an offer, so reading one leaves out.answerer alone.
  if (stage != kOffer) out.answerer = answerer;
  out.peerMaxData = peerMaxData;
  if (reserved) std::memcpy(reserved, tail, sizeof tail);
  return true;
}

}  // namespace brenko
