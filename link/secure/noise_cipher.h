// Noise's CipherState (revision 34): one key and its nonce counter, over
// libgcrypt's ChaCha20-Poly1305.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenko {

using NoiseBytes = std::vector<uint8_t>;
// A Curve25519 key, a chaining key, a hash or a cipher key: all 32 bytes.
using NoiseKey = std::array<uint8_t, 32>;

inline constexpr size_t kNoiseTagLength = 16;

// One direction's key and nonce (Noise's CipherState). Encryption is
// ChaCha20-Poly1305, the nonce four zero bytes and the 64-bit counter in
// little-endian order. The key is wiped when the object goes.
class NoiseCipher {
 public:
  NoiseCipher() = default;
  NoiseCipher(const NoiseCipher& other) = default;
  NoiseCipher& operator=(const NoiseCipher& other) = default;
  ~NoiseCipher();

  void InitializeKey(const NoiseKey& key);
  bool HasKey() const { return hasKey_; }
  uint64_t nonce() const { return nonce_; }
  void SetNonce(uint64_t n) { nonce_ = n; }

  // With no key the text passes unchanged. False only when the nonce is
  // spent (2^64-1 is reserved); `out` then stays empty.
  bool EncryptWithAd(const NoiseBytes& ad, const uint8_t* plain, size_t n, NoiseBytes& out);
  // False when the tag does not match (or the nonce is spent); the nonce
  // advances only on success, so a forged message costs the receiver nothing.
  bool DecryptWithAd(const NoiseBytes& ad, const uint8_t* cipher, size_t n, NoiseBytes& out);

  // The same with an explicit nonce and no state change: the extended
  // frames of a secure call carry their own numbers.
  bool Seal(uint64_t nonce, const NoiseBytes& ad, const uint8_t* plain, size_t n, NoiseBytes& out) const;
  bool Open(uint64_t nonce, const NoiseBytes& ad, const uint8_t* cipher, size_t n, NoiseBytes& out) const;

 private:
  NoiseKey key_{};
  bool hasKey_ = false;
  uint64_t nonce_ = 0;
};

}  // namespace brenko
