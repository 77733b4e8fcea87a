// The calls' policies kept in the station options beside config.bin
// (stations.opt): what each far station's login is asked, and the memory
// that a secure call with it was proven, which refuses a plain one later.
//
// Answering, it counts the callers that fail the password step under each
// login, slows that login's calls down once they keep failing, and
// journals it.
#pragma once
#include <string>

#include "link/call/call_policy.h"
#include "sched/failed_identifications.h"
#include "sched/front_end.h"

namespace brenko {

class StationPolicies final : public CallPolicies {
 public:
  // `programDir` is read at every use: start-up settles it after the
  // scheduler is built. None or empty: the defaults, and nothing kept.
  // `scrambleKey`, read at every use too, scrambles the pair keys' file
  // (none: unscrambled). `journal` hears of the slowed-down logins (none:
  // nobody).
  explicit StationPolicies(const char* programDir, const char* scrambleKey = nullptr, FrontEnd* journal = nullptr)
      : programDir_(programDir), scrambleKey_(scrambleKey), journal_(journal) {}

  // A station paired in pairs.key is asked for the secure call, as one
  // with the `secured` mark is (unless its options say secure=off).
  CallPolicy For(const std::string& login) override;
  bool RememberSecured(const std::string& login, std::string& why) override;
  // As `extended=` in stations.opt, written only when it changes.
  bool RememberProtocol(const std::string& login, bool extended, std::string& why) override;
  // In pairs.key (beside config.bin, or in program.opt's pairKeysDir),
  // read at every call; a file that cannot be read holds no key,
  // so every call under a pair key fails and says so, and none falls back.
  PairKeys PairKeysFor(const std::string& login) override;
  bool StorePairKeys(const std::string& login, const PairKeys& keys, std::string& why) override;
  void CallerRefused(const std::string& login, Refusal why) override;
  void CallerIdentified(const std::string& login) override;

 private:
  void Journal(JournalLevel level, const std::string& text);
  bool Paired(const std::string& login);

  const char* programDir_;
  const char* scrambleKey_;
  FrontEnd* journal_;
  FailedIdentifications failures_;
};

}  // namespace brenko
