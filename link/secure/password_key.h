// The pre-shared key of a station's secure calls, derived from the password
// both stations hold for it, slowly enough that guessing passwords against a
// recorded handshake is expensive.
#pragma once
#include <cstddef>
#include <string>

#include "link/secure/noise_handshake.h"

namespace brenko {

// scrypt's cost: N (CPU and memory) and p (parallel lanes); r is 8, fixed by
// libgcrypt. Memory is 128 * r * N bytes.
struct ScryptCost {
  unsigned long n;
  unsigned long p;
};

// N = 2^10, r = 8, p = 80: about 195 ms per derivation on the development
// machine (bench/password_key_bench), so an attacker who holds the
// answerer's second handshake message pays that for every guess, while a
// call pays it once on each side. The time comes from p rather than N: a
// station stays within its few megabytes (1 MiB for the derivation, where
// N = 2^16 took 64 MiB). Changing it changes every key: both stations must
// run the same constants.
inline constexpr ScryptCost kPasswordKeyCost{1ul << 10, 80};

// The salt names the purpose and the station, so one password used for two
// logins (or by another program) gives unrelated keys.
std::string PasswordKeySalt(const char* login, size_t loginLength);

// The key for the station with this login and password (their CP1251 bytes
// as config.bin stores them, the same on both platforms). False when
// libgcrypt refuses (out of memory). The password is read in place and not
// copied; the caller wipes `key` when the call is over.
bool DerivePasswordKey(const char* password, size_t passwordLength, const char* login, size_t loginLength,
                       NoiseKey& key, ScryptCost cost = kPasswordKeyCost);

// scrypt itself, for other costs (the tests' published vectors, the bench).
bool DeriveScryptKey(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                     ScryptCost cost, void* key, size_t keyLength);

}  // namespace brenko
