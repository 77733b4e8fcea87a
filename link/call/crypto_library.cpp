#include "link/call/crypto_library.h"

#include <gcrypt.h>

#include <mutex>

namespace brenko {

void EnsureCryptoLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    // Secure memory would need privileges the service does not have; the
    // secrets are wiped by the code that holds them instead.
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

}  // namespace brenko

namespace brenko {

void FillNonce(uint8_t* out, size_t n) {
  EnsureCryptoLibrary();
  gcry_create_nonce(out, n);
}

}  // namespace brenko

namespace brenko {

void FillKeyRandom(uint8_t* out, size_t n) {
  EnsureCryptoLibrary();
  gcry_randomize(out, n, GCRY_STRONG_RANDOM);
}

}  // namespace brenko
