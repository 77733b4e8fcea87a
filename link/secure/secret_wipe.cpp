#include "link/secure/secret_wipe.h"

namespace brenko {

// Stores through a volatile pointer are observable behaviour, so the loop
// survives even when the buffer dies right after (libgcrypt's secure memory
// would do the same, but it is switched off: see crypto_library.cpp).
void WipeSecret(void* data, size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  while (size--) *p++ = 0;
}

}  // namespace brenko
