// The Noise protocol framework (revision 34) as the secure call runs it:
// the HandshakeState for the patterns NN, NNpsk2 and XXpsk3 over Curve25519,
// ChaChaPoly and BLAKE2s or SHA-256, on the SymmetricState and CipherState
// beside it (noise_symmetric.h, noise_cipher.h). Every primitive comes from
// libgcrypt; only the state machines around them are ours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/secure/noise_cipher.h"
#include "link/secure/noise_symmetric.h"

namespace brenko {

inline constexpr size_t kNoiseMaxMessage = 65535;

enum class NoisePattern { NN, NNpsk2, XXpsk3 };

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

// The keys one side brings to a handshake. Fixed ephemeral keys are for the
// standard test vectors only; the program leaves them out and gets fresh
// random ones.
struct NoiseKeys {
  std::optional<NoiseKey> staticPrivate;     // XX patterns
  std::optional<NoiseKey> ephemeralPrivate;  // test vectors only
  std::optional<NoiseKey> psk;               // psk patterns
  // The psk comes later, through SetPsk: the initiator of NNpsk2 needs it
  // only for the second message, and learns there which one the other
  // side chose.
  bool pskLater = false;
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
  // The psk of a handshake begun with `pskLater`; false when one is set.
  bool SetPsk(const NoiseKey& psk);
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
