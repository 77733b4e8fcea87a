// The answering side's count, per login, of the callers that failed the
// password step in a row, and the pause before the answer it earns: a
// growing one, always shorter than the caller's patience, so that whoever
// knows a login can slow that station's calls down but never keep its real
// caller out (docs/SECURE_CALL.md, "Failed identifications"). The count is
// in memory: a restart forgets it.
#pragma once
#include <map>
#include <mutex>
#include <string>

namespace brenko {

// Failures in a row before the calls under a login wait.
inline constexpr int kFailuresBeforePause = 3;
// The pause for `failures` in a row: none before kFailuresBeforePause, then
// 1 s, doubling with each failure, up to kLongestAnswerPauseMs.
inline constexpr int kLongestAnswerPauseMs = 5000;
int AnswerPauseMs(int failures);

class FailedIdentifications {
 public:
  // One more failure under `login`: the failures in a row now.
  int Failed(const std::string& login);
  // The caller under `login` was identified: the failures in a row it ends.
  int Identified(const std::string& login);
  int PauseMsFor(const std::string& login) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, int> failures_;
};

}  // namespace brenko
