// Noise's SymmetricState (revision 34): the chaining key and the handshake
// hash, with HKDF over libgcrypt's HMAC-BLAKE2s or HMAC-SHA-256.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/secure/noise_cipher.h"

namespace brenko {

enum class NoiseHash { Blake2s, Sha256 };

// Noise's HKDF with two outputs, for keys derived beside the handshake.
void NoiseHkdf(NoiseHash hash, const NoiseKey& ck, const uint8_t* ikm, size_t n, NoiseKey& out1, NoiseKey& out2);

// Noise's SymmetricState: the chaining key, the handshake hash and the
// handshake's cipher.
class NoiseSymmetric {
 public:
  NoiseSymmetric(NoiseHash hash, const std::string& protocolName);
  ~NoiseSymmetric();
  NoiseSymmetric(const NoiseSymmetric&) = delete;
  NoiseSymmetric& operator=(const NoiseSymmetric&) = delete;

  void MixKey(const uint8_t* input, size_t n);
  void MixHash(const uint8_t* data, size_t n);
  void MixKeyAndHash(const NoiseKey& input);
  bool HasKey() const { return cipher_.HasKey(); }
  bool EncryptAndHash(const uint8_t* plain, size_t n, NoiseBytes& out);
  bool DecryptAndHash(const uint8_t* cipher, size_t n, NoiseBytes& out);
  // The two transport ciphers: initiator to responder first.
  void Split(NoiseCipher& first, NoiseCipher& second) const;
  const NoiseKey& handshakeHash() const { return h_; }

 private:
  NoiseHash hash_;
  NoiseKey ck_{};
  NoiseKey h_{};
  NoiseCipher cipher_;
};

}  // namespace brenko
