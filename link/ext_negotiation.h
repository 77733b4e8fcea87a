// The agreement on the extended transfer, carried inside the four first
// frames of the identification (hello, hello reply, login, login accepted),
// in payload bytes that no kind names: a station that knows nothing of it
// never reads them.
//
// Such a station keeps its frame buffer and echoes what it received, and
// what it once received comes back in later frames too. So every stage has
// its own marker and is bound to nonces fresh in this call: an echo of our
// own stage, or a stage left over from another call, never passes for the
// next one. The block sits at payload offset kNegotiationAt:
//
//   0  4  "BrX1"
//   4  1  stage: 1 offer (hello), 2 accept (hello reply),
//            3 confirm (login), 4 confirmed (login accepted),
//            5 handshake (the password frame of a secure call)
//   5  1  version (1)
//   6  2  features, little-endian (bit 0 extended transfer, bit 1 zlib,
//         bit 2 secure call, bit 3 both directions)
//   8  8  the caller's nonce
//  16  8  the answerer's nonce (zero in the offer)
//  24  4  the largest data length this side takes in one frame
//  28 16  zero
//  44  4  CRC-32 of bytes 0..43
#pragma once
#include <array>
#include <cstdint>

#include "link/frames.h"

namespace brenko {

// Behind the longest login or password and before the resume check.
inline constexpr int kNegotiationAt = 176;
inline constexpr int kNegotiationSize = 48;

// Stage 5 marks the password frame of a secure call: it carries the
// handshake's first message instead of the password.
enum NegotiationStage : uint8_t { kOffer = 1, kAccept = 2, kConfirm = 3, kConfirmed = 4, kHandshake = 5 };

// Both directions: the answerer sends its files for the caller in the same
// call, while the caller sends its own.
enum ExtFeature : uint16_t { kFeatureExtended = 1, kFeatureZlib = 2, kFeatureSecure = 4, kFeatureBothWays = 8 };
inline constexpr uint16_t kOurFeatures = kFeatureExtended | kFeatureZlib | kFeatureSecure | kFeatureBothWays;

using Nonce = std::array<uint8_t, 8>;

struct Negotiation {
  Nonce caller{}, answerer{};
  uint16_t features = 0;    // ours in an offer; the agreed ones after
  uint32_t peerMaxData = 0; // the far side's largest frame data
};

// Writes the block of `stage` into the frame's payload.
void PutNegotiation(LinkFrame& frame, NegotiationStage stage, const Negotiation& n);

// Reads the block of `stage`; false when there is none, it is damaged or of
// another stage. Only the fields the stage carries are filled in.
bool ReadNegotiation(const LinkFrame& frame, NegotiationStage stage, Negotiation& out);

}  // namespace brenko
