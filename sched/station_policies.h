// The calls' policies kept in the station options beside config.bin
// (stations.opt): what each far station's login is asked, and the memory
// that a secure call with it was proven, which refuses a plain one later.
#pragma once
#include <string>

#include "link/call/call_policy.h"

namespace brenko {

class StationPolicies final : public CallPolicies {
 public:
  // `programDir` is read at every use: start-up settles it after the
  // scheduler is built. None or empty: the defaults, and nothing kept.
  // `scrambleKey`, read at every use too, scrambles the pair keys' file
  // (none: unscrambled).
  explicit StationPolicies(const char* programDir, const char* scrambleKey = nullptr)
      : programDir_(programDir), scrambleKey_(scrambleKey) {}

  CallPolicy For(const std::string& login) override;
  bool RememberSecured(const std::string& login, std::string& why) override;
  // In pairs.key beside config.bin; a file that cannot be read holds no key,
  // so every call under a pair key fails and says so, and none falls back.
  PairKeys PairKeysFor(const std::string& login) override;
  bool StorePairKeys(const std::string& login, const PairKeys& keys, std::string& why) override;

 private:
  const char* programDir_;
  const char* scrambleKey_;
};

}  // namespace brenko
