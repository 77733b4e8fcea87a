#include "sched/station_policies.h"

#include <memory>

#include "config/directory_lock.h"
#include "config/pair_key_file.h"
#include "config/station_options.h"

namespace brenko {

namespace {

// The call goes on meanwhile: an editor holds the lock for milliseconds.
constexpr int kRememberPatienceMs = 5000;

// The refusals of a caller that did not prove it holds the station's
// password or pair key; the others (the line, a station's own settings)
// say nothing of the caller.
bool FailedItsProof(Refusal why) {
  return why == Refusal::WrongPassword || why == Refusal::PasswordKeyOnly || why == Refusal::PairKeyUnknown;
}

std::string Seconds(int ms) { return std::to_string(ms / 1000) + " s"; }

}  // namespace

CallPolicy StationPolicies::For(const std::string& login) {
  CallPolicy policy;
  policy.answerPauseMs = failures_.PauseMsFor(login);
  if (!programDir_ || !*programDir_) return policy;
  StationOptionsTable table;
  LoadStationOptions(programDir_, table);
  StationOptions o = table.For(login);
  if (o.secure == SecureMode::Off) policy.offer = false;
  policy.require = o.secure == SecureMode::Required || o.secured || (o.secure != SecureMode::Off && Paired(login));
  policy.sendOnAnswer = o.sendOnAnswer;
  policy.knownOurs = o.extended;
  policy.pairOverTcp = o.tcpPairing;
  return policy;
}

bool StationPolicies::RememberSecured(const std::string& login, std::string& why) {
  if (!programDir_ || !*programDir_) return true;
  // Read afresh under the lock: an operator's edit a moment ago stays, and
  // one a moment later reads what this wrote.
  std::unique_ptr<UpdateLock> lock = LockProgramDirectory(programDir_, LockKind::Exclusive, why, kRememberPatienceMs);
  if (!lock) return false;
  StationOptionsTable table;
  if (!LoadStationOptions(programDir_, table)) {
    why = std::string(kStationOptionsFileName) + " cannot be read";
    return false;
  }
  StationOptions o = table.For(login);
  if (o.secured) return true;
  o.secured = true;
  table.Set(login, o);
  return SaveStationOptions(programDir_, table, &why);
}

bool StationPolicies::RememberProtocol(const std::string& login, bool extended, std::string& why) {
  if (!programDir_ || !*programDir_) return true;
  // Most calls change nothing: only then is the lock taken.
  StationOptionsTable table;
  if (LoadStationOptions(programDir_, table) && table.For(login).extended == extended) return true;
  std::unique_ptr<UpdateLock> lock = LockProgramDirectory(programDir_, LockKind::Exclusive, why, kRememberPatienceMs);
  if (!lock) return false;
  if (!LoadStationOptions(programDir_, table)) {
    why = std::string(kStationOptionsFileName) + " cannot be read";
    return false;
  }
  StationOptions o = table.For(login);
  if (o.extended == extended) return true;
  o.extended = extended;
  table.Set(login, o);
  return SaveStationOptions(programDir_, table, &why);
}

// A station paired with another host sharing pairs.key has proven a secure
// call as surely as one that set the `secured` mark here. A file that
// cannot be read proves nothing: the mark alone decides then, as before
// the keys were shared.
bool StationPolicies::Paired(const std::string& login) {
  PairKeyTable table;
  std::string why;
  if (!LoadPairKeys(programDir_, scrambleKey_, table, why)) return false;
  auto it = table.find(login);
  return it != table.end() && it->second.Paired();
}

PairKeys StationPolicies::PairKeysFor(const std::string& login) {
  PairKeys keys;
  if (!programDir_ || !*programDir_) return keys;
  PairKeyTable table;
  std::string why;
  if (!LoadPairKeys(programDir_, scrambleKey_, table, why)) {
    keys.password = false;  // unreadable: neither a pair key nor the password's
    return keys;
  }
  auto it = table.find(login);
  if (it == table.end()) return keys;
  keys.password = it->second.password;
  keys.keys.assign(it->second.keys.begin(), it->second.keys.end());
  return keys;
}

bool StationPolicies::StorePairKeys(const std::string& login, const PairKeys& keys, std::string& why) {
  if (!programDir_ || !*programDir_) return true;
  PairKeyEntry entry;
  entry.password = keys.password;
  entry.keys.assign(keys.keys.begin(), keys.keys.end());
  auto store = [&](PairKeyTable& table) {
    table[login] = entry;
    return true;
  };
  return UpdatePairKeys(programDir_, scrambleKey_, store, why, kRememberPatienceMs);
}

void StationPolicies::CallerRefused(const std::string& login, Refusal why) {
  if (!FailedItsProof(why)) return;
  const int failures = failures_.Failed(login);
  const int pauseMs = AnswerPauseMs(failures);
  if (pauseMs == 0) return;
  Journal(JournalLevel::Warning, "the callers under login \"" + login + "\" have failed the identification " +
                                     std::to_string(failures) + " times in a row: calls under it now wait " +
                                     Seconds(pauseMs) + " before the answer (someone may be guessing its password)");
}

void StationPolicies::CallerIdentified(const std::string& login) {
  const int ended = failures_.Identified(login);
  if (AnswerPauseMs(ended) == 0) return;
  Journal(JournalLevel::Info, "the caller under login \"" + login + "\" was identified after " +
                                  std::to_string(ended) + " failed identifications in a row: calls under it wait no more");
}

void StationPolicies::Journal(JournalLevel level, const std::string& text) {
  if (journal_) journal_->Journal(level, text);
}

}  // namespace brenko
