// The secure call between two stations of this program: once the extended
// agreement has confirmed both sides (and its secure bit), the password
// frame and its acceptance carry the two messages of a Noise NNpsk2
// handshake keyed by the station's password, in place of the password;
// after it every extended frame is sealed (docs/SECURE_CALL.md).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "link/call/agreement.h"
#include "link/call/frames.h"
#include "link/secure/noise_handshake.h"
#include "link/secure/password_key.h"

namespace brenko {

// The bytes both handshakes begin with: the agreement and the login, so a
// change to either on the line fails the handshake.
NoiseBytes SecurePrologue(const Negotiation& agreed, const std::string& login);

// A handshake message in a frame's payload, its length in `length`.
void PutHandshakeMessage(LinkFrame& frame, const NoiseBytes& message);
bool TakeHandshakeMessage(const LinkFrame& frame, NoiseBytes& message);
// The CRC-32 of the handshake message in the frame (0 for none), never 0
// for one: 0 in an answer means "not told".
uint32_t HandshakeMessageCheck(const LinkFrame& frame);

// One side's handshake, its key derived from the password (and wiped).
// The password is read in place, never copied.
std::unique_ptr<NoiseHandshake> StartHandshake(bool caller, const Negotiation& agreed, const std::string& login,
                                               const char* password, size_t passwordLength, ScryptCost cost);
// One side's handshake under `psk` (a pair key), or, with none, one whose
// psk is set later (the caller learns it from the answer).
std::unique_ptr<NoiseHandshake> StartKeyedHandshake(bool caller, const Negotiation& agreed, const std::string& login,
                                                    const NoiseKey* psk);

}  // namespace brenko
