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

// N = 2^16, r = 8, p = 2: 64 MiB and about 0.32 s per derivation on the
// development machine (bench/password_key_bench), so an attacker who holds
// the answerer's second handshake message pays that in time and memory for
// every guess, while a call pays it once on each side. The 64 MiB live only
// inside the derivation: libgcrypt allocates them for it and frees them when
// it returns, and a block that large is mapped by itself (glibc's mmap above
// its threshold, at most 32 MiB; Windows' heap above 512 KiB), so it goes
// back to the system at once and the station's resident size between
// derivations stays as it was. Changing it changes every key: both stations
// must run the same constants.
inline constexpr ScryptCost kPasswordKeyCost{1ul << 16, 2};

// The cost older programs derive at (1 MiB, p = 80, about 0.14 s): a caller
// still derives it for an answerer of an older program, which tells so in
// its answer; an answerer never does (docs/SECURE_CALL.md).
inline constexpr ScryptCost kOlderPasswordKeyCost{1ul << 10, 80};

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
