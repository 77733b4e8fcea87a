// The password-derived key of a secure call, derived on a thread of its own
// from the moment the call may need it, so that the derivation runs while
// the line still carries the frames before it. Its end waits for the
// derivation and wipes the key.
#pragma once
#include <cstddef>
#include <future>
#include <optional>
#include <string>

#include "link/secure/noise_cipher.h"
#include "link/secure/password_key.h"

namespace brenko {

class PasswordKeyAhead {
 public:
  // The password is read in place, on the other thread: it must outlive
  // this object.
  PasswordKeyAhead(const char* password, size_t passwordLength, const std::string& login, ScryptCost cost);
  ~PasswordKeyAhead();
  PasswordKeyAhead(const PasswordKeyAhead&) = delete;
  PasswordKeyAhead& operator=(const PasswordKeyAhead&) = delete;

  // The key, once derived (waiting for it), when it was derived at `cost`;
  // null when another cost is asked for or the derivation failed.
  const NoiseKey* KeyAt(ScryptCost cost);

 private:
  const ScryptCost cost_;
  NoiseKey key_{};
  std::future<bool> derived_;
  std::optional<bool> ok_;
};

}  // namespace brenko
