// The secure call between two stations of this program: once the extended
// agreement has confirmed both sides (and its secure bit), the password
// frame and its acceptance carry the two messages of a Noise NNpsk2
// handshake keyed by the station's password, in place of the password;
// after it every extended frame is sealed (docs/SECURE_CALL.md).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "config/station_options.h"
#include "link/ext_negotiation.h"
#include "link/frames.h"
#include "link/noise_handshake.h"
#include "link/password_key.h"

namespace brenko {

// What this station asks of calls with one login: whether it offers the
// secure call, whether a call without it is refused, and whether its files
// for that station go out when the station calls.
struct CallPolicy {
  bool offer = true;
  bool require = false;
  bool sendOnAnswer = true;
};

// From the station's options in `programDir` (none: the defaults); `offer`
// false keeps this station out of secure calls altogether.
CallPolicy PolicyFor(const char* programDir, const std::string& login, bool offer);
// Remembers that a secure call with `login` completed: from then on a
// plain call under that login is refused. False, with `why` set, when it
// could not be written (the caller logs it: the memory is the downgrade's
// only guard).
bool RememberSecured(const char* programDir, const std::string& login, std::string& why);

// The bytes both handshakes begin with: the agreement and the login, so a
// change to either on the line fails the handshake.
NoiseBytes SecurePrologue(const Negotiation& agreed, const std::string& login);

// A handshake message in a frame's payload, its length in `length`.
void PutHandshakeMessage(LinkFrame& frame, const NoiseBytes& message);
bool TakeHandshakeMessage(const LinkFrame& frame, NoiseBytes& message);

// One side's handshake, its key derived from the password (and wiped).
// The password is read in place, never copied.
std::unique_ptr<NoiseHandshake> StartHandshake(bool caller, const Negotiation& agreed, const std::string& login,
                                               const char* password, size_t passwordLength, ScryptCost cost);

}  // namespace brenko
