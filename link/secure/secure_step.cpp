/*
 * Takes one handshake through its two messages and turns the result into a frame sealer. The
 * caller puts its first message, sets a key if it started without one, then takes the reply; the
 * answerer handles both messages in a single Answer call. Both sides end in Finish, and since they
 * advance the same handshake_, the steps must run in that order.
 */
#include "link/secure/secure_step.h"

#include "link/secure/secret_wipe.h"
#include "link/secure/secure_call.h"

namespace brenko {

std::unique_ptr<SecureStep> SecureStep::Start(bool caller, const Negotiation& agreed, const std::string& login,
                                              const char* password, size_t passwordLength, ScryptCost cost) {
  auto handshake = StartHandshake(caller, agreed, login, password, passwordLength, cost);
  return handshake ? std::make_unique<SecureStep>(std::move(handshake)) : nullptr;
}

std::unique_ptr<SecureStep> SecureStep::StartKeyed(bool caller, const Negotiation& agreed, const std::string& login,
                                                   const NoiseKey* psk) {
  auto handshake = StartKeyedHandshake(caller, agreed, login, psk);
  return handshake ? std::make_unique<SecureStep>(std::move(handshake)) : nullptr;
}

bool SecureStep::UsePasswordKey(const std::string& login, const char* password, size_t passwordLength,
                                ScryptCost cost) {
  NoiseKey psk{};
  // The result is held in ok so that the local key is wiped on failure as well as on success;
  // SetPsk is not reached when the derivation fails.
  const bool ok = DerivePasswordKey(password, passwordLength, login.data(), login.size(), psk, cost) &&
                  handshake_->SetPsk(psk);
  WipeSecret(psk.data(), psk.size());
  return ok;
}

bool SecureStep::PutFirstMessage(LinkFrame& frame) {
  NoiseBytes first;
  if (!handshake_->WriteMessage({}, first)) return false;
  PutHandshakeMessage(frame, first);
  return true;
}

std::unique_ptr<FrameSealer> SecureStep::TakeReply(const LinkFrame& frame, NoiseBytes& payload) {
  NoiseBytes second;
  if (!TakeHandshakeMessage(frame, second) || !handshake_->ReadMessage(second, payload)) return nullptr;
  return Finish();
}

std::unique_ptr<FrameSealer> SecureStep::Answer(LinkFrame& frame, const NoiseBytes& payload) {
  NoiseBytes first, second, unused;
  if (!TakeHandshakeMessage(frame, first) || !handshake_->ReadMessage(first, unused) ||
      !handshake_->WriteMessage(payload, second))
    return nullptr;
  auto sealer = Finish();
  // The frame keeps the caller's message until the sealer exists, so a failed Answer leaves it
  // unchanged.
  if (sealer) PutHandshakeMessage(frame, second);
  return sealer;
}

std::unique_ptr<FrameSealer> SecureStep::Finish() {
  auto transport = std::make_unique<NoiseTransport>();
  if (!handshake_->Split(*transport)) return nullptr;
  // The sealer takes over the transport that Split has just filled.
  return std::make_unique<FrameSealer>(std::move(transport));
}

}  // namespace brenko
