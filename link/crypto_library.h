// libgcrypt wants one initialisation per process before its first use.
#pragma once
#include <cstddef>
#include <cstdint>

namespace brenko {

// Initialises libgcrypt once (thread-safe); later calls return at once.
void EnsureCryptoLibrary();

}  // namespace brenko

namespace brenko {

// Fills `out` with unpredictable bytes for a nonce.
void FillNonce(uint8_t* out, size_t n);

}  // namespace brenko
