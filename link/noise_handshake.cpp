/*
 * Runs one side of a Noise handshake over libgcrypt, up to the two transport ciphers. A table
 * gives each pattern's messages as token lists; the writer and the reader walk the same list, one
 * appending bytes and the other consuming them. Both feed a symmetric state that holds a running
 * hash, used as associated data, and a chaining key, from which each DH result or pre-shared key
 * derives a new cipher key. The two sides must therefore mix the same values in the same order,
 * starting with the protocol name and the prologue.
 */
#include "link/noise_handshake.h"

#include <gcrypt.h>

#include <cstring>

#include "link/crypto_library.h"
#include "link/secret_wipe.h"

namespace brenko {

namespace {

using Token = NoiseHandshake::Token;

// The outer list of `messages` is in sending order, initiator first, and the inner lists are in
// processing order. `usesPsk` also changes how an E token is mixed, and `usesStatic` makes a
// static private key mandatory.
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
  return Shapes().front();
}

const char* HashName(NoiseHash h) { return h == NoiseHash::Blake2s ? "BLAKE2s" : "SHA256"; }
int MdAlgo(NoiseHash h) { return h == NoiseHash::Blake2s ? GCRY_MD_BLAKE2S_256 : GCRY_MD_SHA256; }
int HmacAlgo(NoiseHash h) { return h == NoiseHash::Blake2s ? GCRY_MAC_HMAC_BLAKE2S_256 : GCRY_MAC_HMAC_SHA256; }

// Digests `a` followed by `b` as one input, which saves joining them in a buffer first.
NoiseKey Hash(NoiseHash h, const uint8_t* a, size_t an, const uint8_t* b = nullptr, size_t bn = 0) {
  gcry_md_hd_t md = nullptr;
  NoiseKey out{};
  if (gcry_md_open(&md, MdAlgo(h), 0)) return out;
  gcry_md_write(md, a, an);
  if (bn) gcry_md_write(md, b, bn);
  // The digest is read from memory the handle owns, so it has to be copied before the close.
  std::memcpy(out.data(), gcry_md_read(md, MdAlgo(h)), out.size());
  gcry_md_close(md);
  return out;
}

// The suffix is HKDF's counter byte, fed after the data: the second output is the HMAC of the
// first output followed by 0x02.
NoiseKey Hmac(NoiseHash h, const NoiseKey& key, const uint8_t* data, size_t n, uint8_t suffix = 0, bool withSuffix = false) {
  gcry_mac_hd_t mac = nullptr;
  NoiseKey out{};
  if (gcry_mac_open(&mac, HmacAlgo(h), 0, nullptr)) return out;
  size_t len = out.size();
  gcry_mac_setkey(mac, key.data(), key.size());
  if (n) gcry_mac_write(mac, data, n);
  if (withSuffix) gcry_mac_write(mac, &suffix, 1);
  gcry_mac_read(mac, out.data(), &len);
  gcry_mac_close(mac);
  return out;
}

// Noise's HKDF: HMAC-based extract and expand into two or three outputs.
void Hkdf(NoiseHash h, const NoiseKey& ck, const uint8_t* ikm, size_t n, NoiseKey* out1, NoiseKey* out2,
          NoiseKey* out3 = nullptr) {
  // `ck` is fully used up here, before `*out1` is written, so a caller may pass the same object as
  // both; MixKey and MixKeyAndHash do.
  NoiseKey temp = Hmac(h, ck, ikm, n);
  *out1 = Hmac(h, temp, nullptr, 0, 0x01, true);
  *out2 = Hmac(h, temp, out1->data(), out1->size(), 0x02, true);
  if (out3) *out3 = Hmac(h, temp, out2->data(), out2->size(), 0x03, true);
  WipeSecret(temp.data(), temp.size());
}

// The counter fills bytes 4 to 11, lowest first: n = 0x0102 gives iv[4] = 0x02, iv[5] = 0x01 and
// zeros elsewhere.
std::array<uint8_t, 12> NonceBytes(uint64_t n) {
  std::array<uint8_t, 12> iv{};
  for (int i = 0; i < 8; ++i) iv[4 + i] = uint8_t(n >> (8 * i));
  return iv;
}

// Refusing this value stops the counter at its top, so it cannot wrap to 0 and repeat nonces under
// the same key.
constexpr uint64_t kSpentNonce = ~uint64_t(0);

// One ChaCha20-Poly1305 operation; `encrypt` false checks the tag that ends
// `in` and yields the text before it.
bool ChaChaPoly(const NoiseKey& key, uint64_t nonce, const NoiseBytes& ad, const uint8_t* in, size_t n,
                bool encrypt, NoiseBytes& out) {
  // `out` is emptied before the inputs are read, so it must not be the vector that `ad` or `in`
  // refers to.
  out.clear();
  if (nonce == kSpentNonce) return false;
  // Without this check the subtraction below would wrap: 10 bytes less a 16-byte tag is a huge
  // size_t.
  if (!encrypt && n < kNoiseTagLength) return false;
  size_t textLength = encrypt ? n : n - kNoiseTagLength;
  gcry_cipher_hd_t c = nullptr;
  if (gcry_cipher_open(&c, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305, 0)) return false;
  auto iv = NonceBytes(nonce);
  // The extra 16 bytes receive the tag when sealing and are cut off again when opening.
  NoiseBytes text(textLength + kNoiseTagLength);
  bool ok = !gcry_cipher_setkey(c, key.data(), key.size()) && !gcry_cipher_setiv(c, iv.data(), iv.size()) &&
            !gcry_cipher_authenticate(c, ad.data(), ad.size());
  if (ok && encrypt) {
    ok = !gcry_cipher_encrypt(c, text.data(), textLength, in, textLength) &&
         !gcry_cipher_gettag(c, text.data() + textLength, kNoiseTagLength);
  } else if (ok) {
    // Decryption comes before the tag check, so until that check passes `text` holds unverified
    // bytes and must stay local.
    ok = !gcry_cipher_decrypt(c, text.data(), textLength, in, textLength) &&
         !gcry_cipher_checktag(c, in + textLength, kNoiseTagLength);
    text.resize(textLength);
  }
  gcry_cipher_close(c);
  // A text that failed its tag is never handed out, not even in part.
  if (!ok) {
    WipeSecret(text.data(), text.size());
    return false;
  }
  out = std::move(text);
  return true;
}

bool Dh(const NoiseKey& priv, const NoiseKey& pub, NoiseKey& shared) {
  EnsureCryptoLibrary();
  if (gcry_ecc_mul_point(GCRY_ECC_CURVE25519, shared.data(), priv.data(), pub.data())) return false;
  // A point of small order gives all zeros: a peer that sends one would fix
  // the shared secret, so it is refused (as Noise permits).
  uint8_t any = 0;
  // ORs all 32 bytes together, with no early exit; the result is zero only when every byte is.
  for (uint8_t b : shared) any |= b;
  return any != 0;
}

}  // namespace

std::string NoiseProtocol::Name() const {
  return std::string("Noise_") + ShapeOf(pattern).name + "_25519_ChaChaPoly_" + HashName(hash);
}

// Nothing is parsed: the name is compared with the six that the table and the two hashes can form,
// so it must match exactly. `out` is untouched when none does.
bool ParseNoiseProtocol(const std::string& name, NoiseProtocol& out) {
  for (const PatternShape& s : Shapes()) {
    for (NoiseHash h : {NoiseHash::Blake2s, NoiseHash::Sha256}) {
      NoiseProtocol p{s.pattern, h};
      if (p.Name() == name) {
        out = p;
        return true;
      }
    }
  }
  return false;
}

NoiseKey Curve25519PublicKey(const NoiseKey& priv) {
  // The base point's u-coordinate is 9 in little-endian order: first byte 9, the other 31 zero.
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

// ---- NoiseCipher

NoiseCipher::~NoiseCipher() { WipeSecret(key_.data(), key_.size()); }

// Restarting the nonce at 0 is right only because the key is new; setting the same key again would
// repeat nonces.
void NoiseCipher::InitializeKey(const NoiseKey& key) {
  key_ = key;
  hasKey_ = true;
  nonce_ = 0;
}

bool NoiseCipher::EncryptWithAd(const NoiseBytes& ad, const uint8_t* plain, size_t n, NoiseBytes& out) {
  if (!hasKey_) {
    out.assign(plain, plain + n);
    return true;
  }
  if (!Seal(nonce_, ad, plain, n, out)) return false;
  // The counter moves only after a success, which keeps it in step with a peer that opens the
  // messages in order.
  ++nonce_;
  return true;
}

bool NoiseCipher::DecryptWithAd(const NoiseBytes& ad, const uint8_t* cipher, size_t n, NoiseBytes& out) {
  if (!hasKey_) {
    out.assign(cipher, cipher + n);
    return true;
  }
  if (!Open(nonce_, ad, cipher, n, out)) return false;
  ++nonce_;
  return true;
}

bool NoiseCipher::Seal(uint64_t nonce, const NoiseBytes& ad, const uint8_t* plain, size_t n, NoiseBytes& out) const {
  EnsureCryptoLibrary();
  return hasKey_ && ChaChaPoly(key_, nonce, ad, plain, n, true, out);
}

bool NoiseCipher::Open(uint64_t nonce, const NoiseBytes& ad, const uint8_t* cipher, size_t n, NoiseBytes& out) const {
  EnsureCryptoLibrary();
  return hasKey_ && ChaChaPoly(key_, nonce, ad, cipher, n, false, out);
}

// ---- NoiseSymmetric

NoiseSymmetric::NoiseSymmetric(NoiseHash hash, const std::string& protocolName) : hash_(hash) {
  EnsureCryptoLibrary();
  const uint8_t* name = reinterpret_cast<const uint8_t*>(protocolName.data());
  // A name that fits is padded with zeros, a longer one is hashed.
  // Noise_NN_25519_ChaChaPoly_SHA256 has exactly 32 characters and is copied; the BLAKE2s name has
  // 33 and is hashed.
  if (protocolName.size() <= h_.size())
    std::memcpy(h_.data(), name, protocolName.size());
  else
    h_ = Hash(hash_, name, protocolName.size());
  // Both start from the public name; the chaining key becomes secret only once MixKey or
  // MixKeyAndHash brings in a secret.
  ck_ = h_;
}

NoiseSymmetric::~NoiseSymmetric() { WipeSecret(ck_.data(), ck_.size()); }

// Replaces the chaining key and rekeys the cipher, so its nonce starts again at 0 after each mix.
void NoiseSymmetric::MixKey(const uint8_t* input, size_t n) {
  NoiseKey k{};
  Hkdf(hash_, ck_, input, n, &ck_, &k);
  cipher_.InitializeKey(k);
  WipeSecret(k.data(), k.size());
}

void NoiseSymmetric::MixHash(const uint8_t* data, size_t n) { h_ = Hash(hash_, h_.data(), h_.size(), data, n); }

// Three outputs: the next chaining key, a value for the transcript hash and the cipher key.
// Hashing the second makes the transcript depend on the pre-shared key as well.
void NoiseSymmetric::MixKeyAndHash(const NoiseKey& input) {
  NoiseKey h{}, k{};
  Hkdf(hash_, ck_, input.data(), input.size(), &ck_, &h, &k);
  MixHash(h.data(), h.size());
  cipher_.InitializeKey(k);
  WipeSecret(k.data(), k.size());
}

bool NoiseSymmetric::EncryptAndHash(const uint8_t* plain, size_t n, NoiseBytes& out) {
  // The hash as it stands before this text is the associated data, so the text opens only for a
  // peer with the same transcript so far.
  NoiseBytes ad(h_.begin(), h_.end());
  if (!cipher_.EncryptWithAd(ad, plain, n, out)) return false;
  // The sealed bytes are hashed, not the plain ones, because those are what the reader mixes in
  // DecryptAndHash.
  MixHash(out.data(), out.size());
  return true;
}

bool NoiseSymmetric::DecryptAndHash(const uint8_t* cipher, size_t n, NoiseBytes& out) {
  NoiseBytes ad(h_.begin(), h_.end());
  if (!cipher_.DecryptWithAd(ad, cipher, n, out)) return false;
  MixHash(cipher, n);
  return true;
}

void NoiseSymmetric::Split(NoiseCipher& first, NoiseCipher& second) const {
  NoiseKey k1{}, k2{};
  Hkdf(hash_, ck_, nullptr, 0, &k1, &k2);
  first.InitializeKey(k1);
  second.InitializeKey(k2);
  WipeSecret(k1.data(), k1.size());
  WipeSecret(k2.data(), k2.size());
}

// ---- NoiseHandshake

NoiseHandshake::NoiseHandshake(const NoiseProtocol& protocol, bool initiator, const NoiseBytes& prologue,
                               const NoiseKeys& keys)
    : protocol_(protocol), initiator_(initiator), symmetric_(protocol.hash, protocol.Name()) {
  // Mixed even when empty, since hashing nothing still changes the hash and both sides must take
  // this step.
  symmetric_.MixHash(prologue.data(), prologue.size());
  const PatternShape& shape = ShapeOf(protocol.pattern);
  if (keys.staticPrivate) s_ = KeyPair{*keys.staticPrivate, Curve25519PublicKey(*keys.staticPrivate)};
  fixedEphemeral_ = keys.ephemeralPrivate;
  psk_ = keys.psk;
  // Failing here keeps WriteToken from ever reaching the PSK token, which dereferences `psk_`
  // unchecked, with no key set.
  if ((shape.usesStatic && !s_) || (shape.usesPsk && !psk_)) failed_ = true;
}

NoiseHandshake::~NoiseHandshake() {
  for (auto* pair : {&s_, &e_})
    if (*pair) WipeSecret((*pair)->priv.data(), (*pair)->priv.size());
  for (auto* key : {&psk_, &fixedEphemeral_})
    if (*key) WipeSecret((*key)->data(), (*key)->size());
}

// Even messages belong to the initiator, odd ones to the responder: at message 1 the comparison
// gives false, which equals `initiator_` only on the responder.
bool NoiseHandshake::MyTurnToWrite() const { return !Finished() && (message_ % 2 == 0) == initiator_; }

bool NoiseHandshake::Finished() const { return message_ >= ShapeOf(protocol_.pattern).messages.size(); }

// Failure is final because a token may already have changed the hash or keys, leaving nothing to
// retry from.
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
        gcry_randomize(e.priv.data(), e.priv.size(), GCRY_STRONG_RANDOM);
      }
      e.pub = Curve25519PublicKey(e.priv);
      // The pair is kept for the DH tokens that follow; the local copy of the private key is then
      // wiped.
      e_ = e;
      WipeSecret(e.priv.data(), e.priv.size());
      message.insert(message.end(), e_->pub.begin(), e_->pub.end());
      symmetric_.MixHash(e_->pub.data(), e_->pub.size());
      // In psk patterns the public ephemeral also enters the key, so a cipher key exists from the
      // first message and its payload is already encrypted.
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
    // The first letter names the initiator's key, the second the responder's, so each side pairs
    // its own private half with the other's public one and gets the same secret.
    case Token::ES: return initiator_ ? e_ && rs_ && MixDh(*e_, *rs_) : s_ && re_ && MixDh(*s_, *re_);
    case Token::SE: return initiator_ ? s_ && re_ && MixDh(*s_, *re_) : e_ && rs_ && MixDh(*e_, *rs_);
    case Token::PSK: symmetric_.MixKeyAndHash(*psk_); return true;
  }
  return false;
}

bool NoiseHandshake::ReadToken(Token t, const NoiseBytes& message, size_t& at) {
  switch (t) {
    case Token::E: {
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
      // A static key sent under a cipher key carries a tag: 32 + 16 = 48 bytes, otherwise 32.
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
      // These tokens put no bytes on the line, so the buffer stays empty and `at` does not move.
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
  // The payload is sealed even when empty; its tag then still confirms the transcript if a key is
  // set.
  if (!symmetric_.EncryptAndHash(payload.data(), payload.size(), sealed)) return Fail();
  message.insert(message.end(), sealed.begin(), sealed.end());
  if (message.size() > kNoiseMaxMessage) {
    message.clear();
    return Fail();
  }
  ++message_;
  return true;
}

bool NoiseHandshake::ReadMessage(const NoiseBytes& message, NoiseBytes& payload) {
  payload.clear();
  // Finished() needs its own test, because MyTurnToWrite() is also false after the last message.
  if (failed_ || Finished() || MyTurnToWrite() || message.size() > kNoiseMaxMessage) return Fail();
  size_t at = 0;
  for (Token t : ShapeOf(protocol_.pattern).messages[message_])
    if (!ReadToken(t, message, at)) return Fail();
  // Whatever the tokens left over is the payload, so no length field is needed.
  if (!symmetric_.DecryptAndHash(message.data() + at, message.size() - at, payload)) return Fail();
  ++message_;
  return true;
}

// Each call derives the same keys with nonces at 0, so use one result per handshake.
bool NoiseHandshake::Split(NoiseTransport& out) const {
  if (failed_ || !Finished()) return false;
  NoiseCipher toResponder, toInitiator;
  symmetric_.Split(toResponder, toInitiator);
  // The first cipher carries initiator to responder, so the two sides assign them crosswise.
  out.send = initiator_ ? toResponder : toInitiator;
  out.receive = initiator_ ? toInitiator : toResponder;
  return true;
}

}  // namespace brenko
