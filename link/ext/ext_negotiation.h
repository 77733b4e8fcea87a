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
//            5 handshake (the password frame of a secure call),
//            6 handshake reply (its acceptance, from a pairing answerer)
//            7 plain refused (the answer to a login whose station the
//              answerer holds to the secure call, when it was not offered)
//   5  1  version (1)
//   6  2  features, little-endian (bit 0 extended transfer, bit 1 zlib,
//         bit 2 secure call, bit 3 both directions, bit 4 pipelined files,
//         bit 5 call dictionary)
//   8  8  the caller's nonce
//  16  8  the answerer's nonce (zero in the offer)
//  24  4  the largest data length this side takes in one frame
//  28 16  zero, but for stages 5 and 6 between pairing stations: the
//         pairing mark (link/secure/pair_agreement.h)
//  44  4  CRC-32 of bytes 0..43
#pragma once
#include <cstdint>

#include "link/call/agreement.h"
#include "link/call/frames.h"

namespace brenko {

// Behind the longest login or password and before the resume check.
inline constexpr int kNegotiationAt = 176;
inline constexpr int kNegotiationSize = 48;

// Stage 5 marks the password frame of a secure call: it carries the
// handshake's first message instead of the password; stage 6 its
// acceptance from an answerer that pairs. Stage 7 tells a caller of this
// program why its login was not accepted.
enum NegotiationStage : uint8_t {
  kOffer = 1, kAccept = 2, kConfirm = 3, kConfirmed = 4, kHandshake = 5, kHandshakeReply = 6,
  kPlainRefusedStage = 7
};

// Writes the block of `stage` into the frame's payload.
// `reserved`: the block's 16 bytes at 28 (none: zero).
void PutNegotiation(LinkFrame& frame, NegotiationStage stage, const Negotiation& n,
                    const uint8_t* reserved = nullptr);

// Reads the block of `stage`; false when there is none, it is damaged or of
// another stage. Only the fields the stage carries are filled in.
bool ReadNegotiation(const LinkFrame& frame, NegotiationStage stage, Negotiation& out,
                     uint8_t* reserved = nullptr);

}  // namespace brenko
