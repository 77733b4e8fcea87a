// libgcrypt, which the content hash of the inbox files and the secure call
// both use: one initialisation per process before its first use, and its
// random bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brenko {

// Initialises libgcrypt once (thread-safe); later calls return at once.
void EnsureCryptoLibrary();

// Fills `out` with unpredictable bytes for a nonce.
void FillNonce(uint8_t* out, size_t n);
// Random bytes for a key: libgcrypt's strong level.
void FillKeyRandom(uint8_t* out, size_t n);

}  // namespace brenko
