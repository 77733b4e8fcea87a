// libgcrypt wants one initialisation per process before its first use.
#pragma once

namespace brenko {

// Initialises libgcrypt once (thread-safe); later calls return at once.
void EnsureCryptoLibrary();

}  // namespace brenko
