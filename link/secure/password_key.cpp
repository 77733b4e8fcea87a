#include "link/secure/password_key.h"

#include <gcrypt.h>

#include "link/call/crypto_library.h"
#include "link/secure/secret_wipe.h"

namespace brenko {

namespace {

// Ends with a zero byte so no login can extend the label into another one.
constexpr char kSaltLabel[] = "brenko-terminal secure call key v1";

}  // namespace

std::string PasswordKeySalt(const char* login, size_t loginLength) {
  std::string salt(kSaltLabel, sizeof kSaltLabel);  // the label and its zero
  salt.append(login, loginLength);
  return salt;
}

bool DeriveScryptKey(const void* password, size_t passwordLength, const void* salt, size_t saltLength,
                     ScryptCost cost, void* key, size_t keyLength) {
  EnsureCryptoLibrary();
  // libgcrypt takes scrypt's N as the sub-algorithm and p as the iterations.
  gpg_error_t err = gcry_kdf_derive(password, passwordLength, GCRY_KDF_SCRYPT, int(cost.n), salt, saltLength,
                                    cost.p, keyLength, key);
  if (err) WipeSecret(key, keyLength);
  return !err;
}

bool DerivePasswordKey(const char* password, size_t passwordLength, const char* login, size_t loginLength,
                       NoiseKey& key, ScryptCost cost) {
  std::string salt = PasswordKeySalt(login, loginLength);
  return DeriveScryptKey(password, passwordLength, salt.data(), salt.size(), cost, key.data(),
                         key.size());
}

}  // namespace brenko
