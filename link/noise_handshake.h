// The Noise protocol framework (revision 34) as the secure call runs it: the
// cipher, symmetric and handshake states for the patterns NN, NNpsk2 and
// XXpsk3 over Curve25519, ChaChaPoly and BLAKE2s or SHA-256. Every primitive
// comes from libgcrypt; only the state machine around them is ours.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenko {

using NoiseBytes = std::vector<uint8_t>;
// A Curve25519 key, a chaining key, a hash or a cipher key: all 32 bytes.
using NoiseKey = std::array<uint8_t, 32>;

inline constexpr size_t kNoiseTagLength = 16;
inline constexpr size_t kNoiseMaxMessage = 65535;

enum class NoisePattern { NN, NNpsk2, XXpsk3 };
enum class NoiseHash { Blake2s, Sha256 };

struct NoiseProtocol {
  NoisePattern pattern = NoisePattern::NN;
  NoiseHash hash = NoiseHash::Blake2s;
  // Such as "Noise_NNpsk2_25519_ChaChaPoly_BLAKE2s".
  std::string Name() const;
};

// False for a name with any other pattern, DH, cipher or hash.
bool ParseNoiseProtocol(const std::string& name, NoiseProtocol& out);

// The secure call's handshake: Noise_NNpsk2_25519_ChaChaPoly_BLAKE2s. NN
// because the stations have no static keys to generate, exchange, store or
// revoke; the station's password is the only secret the two share, so it
// enters as the pre-shared key, at the end of the answerer's message (psk2)
// where both ephemeral keys are already mixed in. BLAKE2s is the faster hash
// on the small machines at the line's ends.
inline constexpr NoiseProtocol kSecureCallProtocol{NoisePattern::NNpsk2, NoiseHash::Blake2s};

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

  // The same with an explicit nonce and no state change: the record layer
  // numbers its records itself.
  bool Seal(uint64_t nonce, const NoiseBytes& ad, const uint8_t* plain, size_t n, NoiseBytes& out) const;
  bool Open(uint64_t nonce, const NoiseBytes& ad, const uint8_t* cipher, size_t n, NoiseBytes& out) const;

 private:
  NoiseKey key_{};
  bool hasKey_ = false;
  uint64_t nonce_ = 0;
};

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

// The keys one side brings to a handshake. Fixed ephemeral keys are for the
// standard test vectors only; the program leaves them out and gets fresh
// random ones.
struct NoiseKeys {
  std::optional<NoiseKey> staticPrivate;     // XX patterns
  std::optional<NoiseKey> ephemeralPrivate;  // test vectors only
  std::optional<NoiseKey> psk;               // psk patterns
  ~NoiseKeys();                              // wipes them
};

// The two transport ciphers of one side after the handshake.
struct NoiseTransport {
  NoiseCipher send;
  NoiseCipher receive;
};

// Noise's HandshakeState for one side. Messages alternate, the initiator
// first; a call out of turn, a message that does not decrypt or a key that
// is missing fails the handshake for good (every later call returns false).
class NoiseHandshake {
 public:
  // False from Valid() when a key the pattern needs is missing.
  NoiseHandshake(const NoiseProtocol& protocol, bool initiator, const NoiseBytes& prologue, const NoiseKeys& keys);
  ~NoiseHandshake();
  NoiseHandshake(const NoiseHandshake&) = delete;
  NoiseHandshake& operator=(const NoiseHandshake&) = delete;

  // The tokens of a message pattern.
  enum class Token { E, S, EE, ES, SE, PSK };

  bool Valid() const { return !failed_; }
  bool MyTurnToWrite() const;
  bool Finished() const;

  bool WriteMessage(const NoiseBytes& payload, NoiseBytes& message);
  // `payload`: the message's decrypted payload.
  bool ReadMessage(const NoiseBytes& message, NoiseBytes& payload);

  // After the last message: this side's send and receive ciphers.
  bool Split(NoiseTransport& out) const;
  // The handshake hash, the same on both sides when they agree on everything
  // (prologue, keys, messages): a channel binding.
  const NoiseKey& handshakeHash() const { return symmetric_.handshakeHash(); }
  // The other side's static public key, once a message has carried it.
  const std::optional<NoiseKey>& remoteStatic() const { return rs_; }

 private:
  struct KeyPair {
    NoiseKey priv{};
    NoiseKey pub{};
  };
  bool WriteToken(Token t, NoiseBytes& message);
  bool ReadToken(Token t, const NoiseBytes& message, size_t& at);
  bool MixDh(const KeyPair& mine, const NoiseKey& theirs);
  bool Fail();

  NoiseProtocol protocol_;
  bool initiator_;
  NoiseSymmetric symmetric_;
  std::optional<KeyPair> s_, e_;
  std::optional<NoiseKey> rs_, re_;
  std::optional<NoiseKey> psk_;
  std::optional<NoiseKey> fixedEphemeral_;
  size_t message_ = 0;  // index of the next message in the pattern
  bool failed_ = false;
};

// X25519 of `priv` with the base point: the public key.
NoiseKey Curve25519PublicKey(const NoiseKey& priv);

}  // namespace brenko
