/*
 * Runs one side of a Noise handshake from a table of tokens: each token adds bytes to a message,
 * mixes key material into the symmetric state, or does both, and the payload follows the last one.
 * WriteMessage and ReadMessage take turns, with message_ as their common position in the table.
 * Both sides must mix the same values in the same order, or the next authentication tag does not
 * verify. Once the table is used up, Split hands out the transport ciphers.
 */
#include "link/secure/noise_handshake.h"

#include <gcrypt.h>

#include <cstring>

#include "link/call/crypto_library.h"
#include "link/secure/secret_wipe.h"

namespace brenko {

namespace {

using Token = NoiseHandshake::Token;

// One row per supported pattern: messages[i] lists the tokens of message i in processing order,
// and the initiator writes those with even i.
struct PatternShape {
  const char* name;
  NoisePattern pattern;
  std::vector<std::vector<Token>> messages;
  bool usesPsk;
  bool usesStatic;
};

const std::vector<PatternShape>& Shapes() {
  static const std::vector<PatternShape> shapes = {
      {"NN", NoisePattern::NN, {{Token::E}, {Token::E, Token::EE}}, false, false},
      {"NNpsk2", NoisePattern::NNpsk2, {{Token::E}, {Token::E, Token::EE, Token::PSK}}, true, false},
      {"XXpsk3",
       NoisePattern::XXpsk3,
       {{Token::E}, {Token::E, Token::EE, Token::S, Token::ES}, {Token::S, Token::SE, Token::PSK}},
       true,
       true},
  };
  return shapes;
}

const PatternShape& ShapeOf(NoisePattern p) {
  for (const PatternShape& s : Shapes())
    if (s.pattern == p) return s;
  // Each NoisePattern enumerator has a row, so only a value from outside the enum gets here; it is
  // treated as NN.
  return Shapes().front();
}

// These spellings become part of the protocol name, which seeds the handshake hash, so both sides
// must use them letter for letter.
const char* HashName(NoiseHash h) { return h == NoiseHash::Blake2s ? "BLAKE2s" : "SHA256"; }

bool Dh(const NoiseKey& priv, const NoiseKey& pub, NoiseKey& shared) {
  EnsureCryptoLibrary();
  if (gcry_ecc_mul_point(GCRY_ECC_CURVE25519, shared.data(), priv.data(), pub.data())) return false;
  // A point of small order gives all zeros: a peer that sends one would fix
  // the shared secret, so it is refused (as Noise permits).
  uint8_t any = 0;
  // The OR of all 32 bytes is zero only if every byte is, and the loop has no early exit that
  // would depend on the secret.
  for (uint8_t b : shared) any |= b;
  return any != 0;
}

}  // namespace

std::string NoiseProtocol::Name() const {
  return std::string("Noise_") + ShapeOf(pattern).name + "_25519_ChaChaPoly_" + HashName(hash);
}

bool ParseNoiseProtocol(const std::string& name, NoiseProtocol& out) {
  for (const PatternShape& s : Shapes()) {
    for (NoiseHash h : {NoiseHash::Blake2s, NoiseHash::Sha256}) {
      NoiseProtocol p{s.pattern, h};
      // Whole names are compared, for 3 patterns times 2 hashes; without a match `out` keeps its
      // old value.
      if (p.Name() == name) {
        out = p;
        return true;
      }
    }
  }
  return false;
}

NoiseKey Curve25519PublicKey(const NoiseKey& priv) {
  // The base point is u = 9 in little-endian order: the first byte is 9 and the other 31 are zero.
  NoiseKey basePoint{9};
  NoiseKey pub{};
  EnsureCryptoLibrary();
  gcry_ecc_mul_point(GCRY_ECC_CURVE25519, pub.data(), priv.data(), basePoint.data());
  return pub;
}

NoiseKeys::~NoiseKeys() {
  for (auto* key : {&staticPrivate, &ephemeralPrivate, &psk})
    if (*key) WipeSecret((*key)->data(), (*key)->size());
}

NoiseHandshake::NoiseHandshake(const NoiseProtocol& protocol, bool initiator, const NoiseBytes& prologue,
                               const NoiseKeys& keys)
    : protocol_(protocol), initiator_(initiator), symmetric_(protocol.hash, protocol.Name()) {
  // An empty prologue is hashed too, because hashing zero bytes still changes the handshake hash
  // and both sides must take the same steps.
  symmetric_.MixHash(prologue.data(), prologue.size());
  const PatternShape& shape = ShapeOf(protocol.pattern);
  if (keys.staticPrivate) s_ = KeyPair{*keys.staticPrivate, Curve25519PublicKey(*keys.staticPrivate)};
  fixedEphemeral_ = keys.ephemeralPrivate;
  psk_ = keys.psk;
  // A psk may be absent here only with pskLater; a missing static key has no such delay and fails
  // at once.
  if ((shape.usesStatic && !s_) || (shape.usesPsk && !psk_ && !keys.pskLater)) failed_ = true;
}

bool NoiseHandshake::SetPsk(const NoiseKey& psk) {
  // A refusal here leaves the handshake itself as it was. The psk has to be set before the message
  // with the PSK token is written or read.
  if (failed_ || psk_) return false;
  psk_ = psk;
  return true;
}

NoiseHandshake::~NoiseHandshake() {
  for (auto* pair : {&s_, &e_})
    if (*pair) WipeSecret((*pair)->priv.data(), (*pair)->priv.size());
  for (auto* key : {&psk_, &fixedEphemeral_})
    if (*key) WipeSecret((*key)->data(), (*key)->size());
}

// With message_ at 1, the evenness test is false, which equals initiator_ only on the responder,
// so the second message is the responder's.
bool NoiseHandshake::MyTurnToWrite() const { return !Finished() && (message_ % 2 == 0) == initiator_; }

bool NoiseHandshake::Finished() const { return message_ >= ShapeOf(protocol_.pattern).messages.size(); }

bool NoiseHandshake::Fail() {
  failed_ = true;
  return false;
}

bool NoiseHandshake::MixDh(const KeyPair& mine, const NoiseKey& theirs) {
  NoiseKey shared{};
  bool ok = Dh(mine.priv, theirs, shared);
  if (ok) symmetric_.MixKey(shared.data(), shared.size());
  WipeSecret(shared.data(), shared.size());
  return ok;
}

bool NoiseHandshake::WriteToken(Token t, NoiseBytes& message) {
  switch (t) {
    case Token::E: {
      KeyPair e;
      if (fixedEphemeral_) {
        e.priv = *fixedEphemeral_;
      } else {
        // The NoiseSymmetric constructor has already called EnsureCryptoLibrary, so libgcrypt is
        // ready by now.
        gcry_randomize(e.priv.data(), e.priv.size(), GCRY_STRONG_RANDOM);
      }
      e.pub = Curve25519PublicKey(e.priv);
      e_ = e;
      // e_ holds its own copy for the later DH tokens; only the local one is wiped here.
      WipeSecret(e.priv.data(), e.priv.size());
      message.insert(message.end(), e_->pub.begin(), e_->pub.end());
      symmetric_.MixHash(e_->pub.data(), e_->pub.size());
      // In psk patterns the public key also enters the chaining key, so a cipher key exists from
      // the first message on: NNpsk2's first message with an empty payload is 32 + 16 = 48 bytes.
      // ReadToken must mix in the same order.
      if (ShapeOf(protocol_.pattern).usesPsk) symmetric_.MixKey(e_->pub.data(), e_->pub.size());
      return true;
    }
    case Token::S: {
      NoiseBytes sealed;
      if (!s_ || !symmetric_.EncryptAndHash(s_->pub.data(), s_->pub.size(), sealed)) return false;
      message.insert(message.end(), sealed.begin(), sealed.end());
      return true;
    }
    case Token::EE: return e_ && re_ && MixDh(*e_, *re_);
    // The first letter names the initiator's key and the second the responder's, so each side
    // pairs its own private half with the other's public one. A key not yet known gives false.
    case Token::ES: return initiator_ ? e_ && rs_ && MixDh(*e_, *rs_) : s_ && re_ && MixDh(*s_, *re_);
    case Token::SE: return initiator_ ? s_ && re_ && MixDh(*s_, *re_) : e_ && rs_ && MixDh(*e_, *rs_);
    case Token::PSK:
      if (!psk_) return false;
      symmetric_.MixKeyAndHash(*psk_);
      return true;
  }
  return false;
}

bool NoiseHandshake::ReadToken(Token t, const NoiseBytes& message, size_t& at) {
  switch (t) {
    case Token::E: {
      // `at` never passes message.size(), so the unsigned subtraction cannot wrap.
      if (message.size() - at < 32) return false;
      NoiseKey re{};
      std::memcpy(re.data(), message.data() + at, re.size());
      at += re.size();
      re_ = re;
      symmetric_.MixHash(re.data(), re.size());
      if (ShapeOf(protocol_.pattern).usesPsk) symmetric_.MixKey(re.data(), re.size());
      return true;
    }
    case Token::S: {
      // The static key is sealed once a cipher key exists: in XXpsk3's second message EE has been
      // mixed before S, so 32 + 16 = 48 bytes are taken.
      size_t n = 32 + (symmetric_.HasKey() ? kNoiseTagLength : 0);
      NoiseBytes rs;
      if (message.size() - at < n || !symmetric_.DecryptAndHash(message.data() + at, n, rs)) return false;
      at += n;
      rs_ = NoiseKey{};
      std::memcpy(rs_->data(), rs.data(), rs_->size());
      return true;
    }
    case Token::EE:
    case Token::ES:
    case Token::SE:
    case Token::PSK: {
      NoiseBytes unused;
      // These tokens put no bytes on the line, so `unused` stays empty and `at` does not move.
      return WriteToken(t, unused);  // the same mixing on both sides
    }
  }
  return false;
}

bool NoiseHandshake::WriteMessage(const NoiseBytes& payload, NoiseBytes& message) {
  message.clear();
  if (failed_ || !MyTurnToWrite()) return Fail();
  for (Token t : ShapeOf(protocol_.pattern).messages[message_])
    if (!WriteToken(t, message)) return Fail();
  NoiseBytes sealed;
  if (!symmetric_.EncryptAndHash(payload.data(), payload.size(), sealed)) return Fail();
  message.insert(message.end(), sealed.begin(), sealed.end());
  // The hash and cipher have already moved on by now, so an oversized message cannot simply be
  // retried with a shorter payload.
  if (message.size() > kNoiseMaxMessage) {
    message.clear();
    return Fail();
  }
  ++message_;
  return true;
}

bool NoiseHandshake::ReadMessage(const NoiseBytes& message, NoiseBytes& payload) {
  payload.clear();
  // Finished() is tested separately because MyTurnToWrite() is also false after the last message.
  if (failed_ || Finished() || MyTurnToWrite() || message.size() > kNoiseMaxMessage) return Fail();
  size_t at = 0;
  for (Token t : ShapeOf(protocol_.pattern).messages[message_])
    if (!ReadToken(t, message, at)) return Fail();
  // Whatever follows the tokens is the payload, so extra or missing bytes show up as a failed tag
  // once a key is set.
  if (!symmetric_.DecryptAndHash(message.data() + at, message.size() - at, payload)) return Fail();
  ++message_;
  return true;
}

bool NoiseHandshake::Split(NoiseTransport& out) const {
  if (failed_ || !Finished()) return false;
  NoiseCipher toResponder, toInitiator;
  symmetric_.Split(toResponder, toInitiator);
  // symmetric_.Split gives the initiator-to-responder cipher first, so the two sides assign the
  // pair crosswise.
  out.send = initiator_ ? toResponder : toInitiator;
  out.receive = initiator_ ? toInitiator : toResponder;
  return true;
}

}  // namespace brenko
