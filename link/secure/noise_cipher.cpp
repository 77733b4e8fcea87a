/*
 * Encrypts and authenticates one direction's data with ChaCha20-Poly1305 through libgcrypt. The
 * calls with associated data use the stored counter and advance it, while Seal and Open take the
 * nonce from the caller and leave the object unchanged. Both ways end in one helper that either
 * delivers a complete result or leaves the output empty.
 */
#include "link/secure/noise_cipher.h"

#include <gcrypt.h>

#include "link/call/crypto_library.h"
#include "link/secure/secret_wipe.h"
#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

// Four zero bytes, then the counter, lowest byte first.
std::array<uint8_t, 12> NonceBytes(uint64_t n) {
  std::array<uint8_t, 12> iv{};
  WireWriter(iv.data(), iv.size()).Zeros(4).U64(n);
  return iv;
}

// The last counter value is never used, so counting stops there instead of wrapping to 0 and
// repeating nonces.
constexpr uint64_t kSpentNonce = ~uint64_t(0);

// One ChaCha20-Poly1305 operation; `encrypt` false checks the tag that ends
// `in` and yields the text before it.
bool ChaChaPoly(const NoiseKey& key, uint64_t nonce, const NoiseBytes& ad, const uint8_t* in, size_t n,
                bool encrypt, NoiseBytes& out) {
  // Emptied first so that every failure leaves nothing behind; `out` must therefore not be the
  // vector behind `ad` or `in`.
  out.clear();
  if (nonce == kSpentNonce) return false;
  // Input shorter than a tag would make the next subtraction wrap around.
  if (!encrypt && n < kNoiseTagLength) return false;
  size_t textLength = encrypt ? n : n - kNoiseTagLength;
  gcry_cipher_hd_t c = nullptr;
  if (gcry_cipher_open(&c, GCRY_CIPHER_CHACHA20, GCRY_CIPHER_MODE_POLY1305, 0)) return false;
  auto iv = NonceBytes(nonce);
  NoiseBytes text(textLength + kNoiseTagLength);
  bool ok = !gcry_cipher_setkey(c, key.data(), key.size()) && !gcry_cipher_setiv(c, iv.data(), iv.size()) &&
            !gcry_cipher_authenticate(c, ad.data(), ad.size());
  if (ok && encrypt) {
    ok = !gcry_cipher_encrypt(c, text.data(), textLength, in, textLength) &&
         !gcry_cipher_gettag(c, text.data() + textLength, kNoiseTagLength);
  } else if (ok) {
    // The text is decrypted before its tag is checked, so it stays in the local buffer until both
    // succeed.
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

}  // namespace

NoiseCipher::~NoiseCipher() { WipeSecret(key_.data(), key_.size()); }

// A new key restarts the counter; the same key must not be set again after use, or its nonces
// would repeat.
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
  ++nonce_;
  return true;
}

bool NoiseCipher::DecryptWithAd(const NoiseBytes& ad, const uint8_t* cipher, size_t n, NoiseBytes& out) {
  if (!hasKey_) {
    out.assign(cipher, cipher + n);
    return true;
  }
  // A failed open returns before the increment, so the next genuine message still meets the nonce
  // it was sealed under.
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

}  // namespace brenko
