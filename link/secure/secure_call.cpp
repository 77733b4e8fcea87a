/*
 * Prepares a Noise handshake and moves its messages in and out of fixed-size frame payloads. Both
 * ways of starting one bind it to the same prologue and return null when the handshake is not
 * valid. They differ in the key: derived from the password, handed in, or left to be set later.
 */
#include "link/secure/secure_call.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "link/secure/secret_wipe.h"
#include "link/call/wire_bytes.h"

namespace brenko {

NoiseBytes SecurePrologue(const Negotiation& agreed, const std::string& login) {
  static constexpr uint8_t kMark[4] = {'B', 'r', 'X', '1'};
  NoiseBytes p(sizeof kMark + agreed.caller.size() + agreed.answerer.size() + 2 + login.size());
  WireWriter(p.data(), p.size())
      .Bytes(kMark, sizeof kMark)
      .Bytes(agreed.caller.data(), agreed.caller.size())
      .Bytes(agreed.answerer.data(), agreed.answerer.size())
      .U16(agreed.features)
      .Bytes(reinterpret_cast<const uint8_t*>(login.data()), login.size());
  return p;
}

void PutHandshakeMessage(LinkFrame& frame, const NoiseBytes& message) {
  const size_t n = std::min(message.size(), size_t(PAYLOAD_SIZE));
  // Clears the whole payload, so that a short message is not followed by bytes of the frame's
  // previous content.
  std::memset(frame.payload, 0, PAYLOAD_SIZE);
  if (n) std::memcpy(frame.payload, message.data(), n);
  frame.SetLength(uint32_t(n));
}

bool TakeHandshakeMessage(const LinkFrame& frame, NoiseBytes& message) {
  const uint32_t n = frame.Length();
  // The length comes with the frame, and one above PAYLOAD_SIZE would make the copy read past the
  // payload.
  if (n > uint32_t(PAYLOAD_SIZE)) return false;
  message.assign(frame.payload, frame.payload + n);
  return true;
}

uint32_t HandshakeMessageCheck(const LinkFrame& frame) {
  // An overlong length is clamped here, not refused as in TakeHandshakeMessage.
  const uint32_t n = std::min(frame.Length(), uint32_t(PAYLOAD_SIZE));
  if (n == 0) return 0;
  const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), frame.payload, uInt(n)));
  return crc ? crc : 1;
}

std::unique_ptr<NoiseHandshake> StartHandshake(bool caller, const Negotiation& agreed, const std::string& login,
                                               const char* password, size_t passwordLength, ScryptCost cost) {
  NoiseKeys keys;
  // The derivation writes through *keys.psk, so psk must hold a value first.
  keys.psk = NoiseKey{};
  if (!DerivePasswordKey(password, passwordLength, login.data(), login.size(), *keys.psk, cost))
    return nullptr;
  auto hs = std::make_unique<NoiseHandshake>(kSecureCallProtocol, caller, SecurePrologue(agreed, login), keys);
  return hs->Valid() ? std::move(hs) : nullptr;
}

std::unique_ptr<NoiseHandshake> StartKeyedHandshake(bool caller, const Negotiation& agreed, const std::string& login,
                                                    const NoiseKey* psk) {
  NoiseKeys keys;
  if (psk) keys.psk = *psk;
  // Set exactly when no key is given, so the handshake expects one later.
  keys.pskLater = psk == nullptr;
  auto hs = std::make_unique<NoiseHandshake>(kSecureCallProtocol, caller, SecurePrologue(agreed, login), keys);
  return hs->Valid() ? std::move(hs) : nullptr;
}

}  // namespace brenko
