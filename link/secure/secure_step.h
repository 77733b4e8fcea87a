// The secure call as one step of the identification: the handshake's two
// messages travel in the password frame and its acceptance, keyed by the
// pair's key or, before the two stations are paired, by the station's
// password, which itself never crosses the line; what the step yields is
// the call's sealer.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "link/call/agreement.h"
#include "link/call/frames.h"
#include "link/secure/frame_sealer.h"
#include "link/secure/noise_handshake.h"
#include "link/secure/password_key.h"

namespace brenko {

class SecureStep {
 public:
  // The answerer, under the password-derived key. Null when no key can be
  // derived. The password is read in place.
  static std::unique_ptr<SecureStep> Start(bool caller, const Negotiation& agreed, const std::string& login,
                                           const char* password, size_t passwordLength, ScryptCost cost);
  // The answerer under a pair key; the caller with `psk` null, its key
  // chosen when the answer has told which (UsePasswordKey, UseKey).
  static std::unique_ptr<SecureStep> StartKeyed(bool caller, const Negotiation& agreed, const std::string& login,
                                                const NoiseKey* psk);
  explicit SecureStep(std::unique_ptr<NoiseHandshake> handshake) : handshake_(std::move(handshake)) {}

  bool UsePasswordKey(const std::string& login, const char* password, size_t passwordLength, ScryptCost cost);
  bool UseKey(const NoiseKey& key) { return handshake_->SetPsk(key); }

  // The caller: its first message into the password frame's payload.
  bool PutFirstMessage(LinkFrame& frame);
  // The caller: the answerer's message in `frame` finishes the handshake;
  // `payload` is what it carried. None when it does not (the answerer holds
  // another key).
  std::unique_ptr<FrameSealer> TakeReply(const LinkFrame& frame, NoiseBytes& payload);
  // The answerer: takes the caller's message from `frame` and puts its own,
  // carrying `payload`, in its place. Whether the caller knew the key shows
  // only in its first sealed frame.
  std::unique_ptr<FrameSealer> Answer(LinkFrame& frame, const NoiseBytes& payload = {});
  // The same on both sides once the second message is through.
  const NoiseKey& handshakeHash() const { return handshake_->handshakeHash(); }

 private:
  std::unique_ptr<FrameSealer> Finish();
  std::unique_ptr<NoiseHandshake> handshake_;
};

}  // namespace brenko
