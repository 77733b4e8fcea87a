/*
 * Derives the key on a second thread, started by the constructor, and gives it out only once that
 * thread's result is in.
 */
#include "link/secure/password_key_ahead.h"

#include "link/secure/secret_wipe.h"

namespace brenko {

PasswordKeyAhead::PasswordKeyAhead(const char* password, size_t passwordLength, const std::string& login,
                                   ScryptCost cost)
    : cost_(cost),
      derived_(std::async(std::launch::async, [this, password, passwordLength, login] {
        // Writes key_ in place, so nothing may read it until derived_ is ready.
        return DerivePasswordKey(password, passwordLength, login.data(), login.size(), key_, cost_);
      })) {}

PasswordKeyAhead::~PasswordKeyAhead() {
  if (derived_.valid()) derived_.wait();
  WipeSecret(key_.data(), key_.size());
}

const NoiseKey* PasswordKeyAhead::KeyAt(ScryptCost cost) {
  if (cost.n != cost_.n || cost.p != cost_.p) return nullptr;
  // get() empties the future, so ok_ keeps the result for later calls.
  if (!ok_) ok_ = derived_.get();
  return *ok_ ? &key_ : nullptr;
}

}  // namespace brenko
