/*
 * Keeps the running secret and transcript of a handshake: ck_ absorbs key material through HKDF,
 * h_ absorbs the public data, and cipher_ gets a new key whenever ck_ is mixed. Each encryption is
 * bound to h_ as it stands and its ciphertext is then hashed in, so a tag covers everything that
 * went before. The calls must therefore come in the same order on both sides. Split derives the
 * transport keys from the final ck_.
 */
#include "link/secure/noise_symmetric.h"

#include <gcrypt.h>

#include <cstring>

#include "link/call/crypto_library.h"
#include "link/secure/secret_wipe.h"

namespace brenko {

namespace {

int MdAlgo(NoiseHash h) { return h == NoiseHash::Blake2s ? GCRY_MD_BLAKE2S_256 : GCRY_MD_SHA256; }
int HmacAlgo(NoiseHash h) { return h == NoiseHash::Blake2s ? GCRY_MAC_HMAC_BLAKE2S_256 : GCRY_MAC_HMAC_SHA256; }

// Hashes `a` followed by `b` as one input, so MixHash can append to h_ without joining buffers.
NoiseKey Hash(NoiseHash h, const uint8_t* a, size_t an, const uint8_t* b = nullptr, size_t bn = 0) {
  gcry_md_hd_t md = nullptr;
  NoiseKey out{};
  if (gcry_md_open(&md, MdAlgo(h), 0)) return out;
  gcry_md_write(md, a, an);
  if (bn) gcry_md_write(md, b, bn);
  std::memcpy(out.data(), gcry_md_read(md, MdAlgo(h)), out.size());
  gcry_md_close(md);
  return out;
}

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
  // `ck` is fully used here, before any output is written, so callers may pass ck_ as both `ck`
  // and `out1`.
  NoiseKey temp = Hmac(h, ck, ikm, n);
  *out1 = Hmac(h, temp, nullptr, 0, 0x01, true);
  *out2 = Hmac(h, temp, out1->data(), out1->size(), 0x02, true);
  // Each output feeds the next, with a counter byte of 1, 2 or 3 appended.
  if (out3) *out3 = Hmac(h, temp, out2->data(), out2->size(), 0x03, true);
  WipeSecret(temp.data(), temp.size());
}

}  // namespace

void NoiseHkdf(NoiseHash hash, const NoiseKey& ck, const uint8_t* ikm, size_t n, NoiseKey& out1, NoiseKey& out2) {
  Hkdf(hash, ck, ikm, n, &out1, &out2);
}

NoiseSymmetric::NoiseSymmetric(NoiseHash hash, const std::string& protocolName) : hash_(hash) {
  EnsureCryptoLibrary();
  const uint8_t* name = reinterpret_cast<const uint8_t*>(protocolName.data());
  // A name of up to 32 bytes is copied and zero-padded, a longer one hashed:
  // Noise_NN_25519_ChaChaPoly_SHA256 has exactly 32 and is copied,
  // Noise_NNpsk2_25519_ChaChaPoly_BLAKE2s has 37 and is hashed.
  if (protocolName.size() <= h_.size())
    std::memcpy(h_.data(), name, protocolName.size());
  else
    h_ = Hash(hash_, name, protocolName.size());
  ck_ = h_;
}

NoiseSymmetric::~NoiseSymmetric() { WipeSecret(ck_.data(), ck_.size()); }

void NoiseSymmetric::MixKey(const uint8_t* input, size_t n) {
  NoiseKey k{};
  Hkdf(hash_, ck_, input, n, &ck_, &k);
  cipher_.InitializeKey(k);
  WipeSecret(k.data(), k.size());
}

void NoiseSymmetric::MixHash(const uint8_t* data, size_t n) { h_ = Hash(hash_, h_.data(), h_.size(), data, n); }

void NoiseSymmetric::MixKeyAndHash(const NoiseKey& input) {
  NoiseKey h{}, k{};
  // The three outputs go to the new chaining key, the handshake hash and the cipher key, in that
  // order.
  Hkdf(hash_, ck_, input.data(), input.size(), &ck_, &h, &k);
  MixHash(h.data(), h.size());
  cipher_.InitializeKey(k);
  WipeSecret(k.data(), k.size());
}

bool NoiseSymmetric::EncryptAndHash(const uint8_t* plain, size_t n, NoiseBytes& out) {
  // The associated data is the hash before this message; `out` is mixed in only after success.
  NoiseBytes ad(h_.begin(), h_.end());
  if (!cipher_.EncryptWithAd(ad, plain, n, out)) return false;
  MixHash(out.data(), out.size());
  return true;
}

bool NoiseSymmetric::DecryptAndHash(const uint8_t* cipher, size_t n, NoiseBytes& out) {
  NoiseBytes ad(h_.begin(), h_.end());
  if (!cipher_.DecryptWithAd(ad, cipher, n, out)) return false;
  // The received ciphertext is hashed, not the plaintext, to match what EncryptAndHash mixed in.
  MixHash(cipher, n);
  return true;
}

void NoiseSymmetric::Split(NoiseCipher& first, NoiseCipher& second) const {
  NoiseKey k1{}, k2{};
  // The input is empty and ck_ is left unchanged.
  Hkdf(hash_, ck_, nullptr, 0, &k1, &k2);
  first.InitializeKey(k1);
  second.InitializeKey(k2);
  WipeSecret(k1.data(), k1.size());
  WipeSecret(k2.data(), k2.size());
}

}  // namespace brenko
