// What this station asks of the calls with one login, given to the link,
// and what a call learns that must outlive it, taken from the link. The
// scheduler keeps both in the station options; the link reads and writes
// no file of its own for them.
#pragma once
#include <string>

#include "link/call/pair_keys.h"
#include "link/call/transfer_progress.h"

namespace brenko {

struct CallPolicy {
  bool offer = true;         // offers (and takes) the secure call
  bool require = false;      // refuses a call without it
  bool sendOnAnswer = true;  // its files go out when that station calls
  // A call with the login agreed the extended protocol (and none agreed
  // the basic one since): the far station is one of ours.
  bool knownOurs = false;
  bool pairOverTcp = false;  // (answering over TCP) it may pair in this call
  // The answerer waits this long before it answers the password step
  // (callers under the login have failed it again and again).
  int answerPauseMs = 0;
};

class CallPolicies {
 public:
  virtual ~CallPolicies() = default;
  virtual CallPolicy For(const std::string& login) = 0;
  // A secure call with `login` has been proven: from now on a plain call
  // under that login is refused. False, with `why`, when it could not be
  // kept (the link logs it: the memory is the downgrade's only guard).
  virtual bool RememberSecured(const std::string& login, std::string& why) = 0;
  // A call with `login` was identified, in the extended protocol or in the
  // basic one only (though this side offered the extended): what shows in
  // knownOurs from then on. False, with `why`, when it could not be kept.
  virtual bool RememberProtocol(const std::string& /*login*/, bool /*extended*/, std::string& /*why*/) {
    return true;
  }
  // The keys held for the secure calls with `login` (none kept: the
  // password-derived key alone).
  virtual PairKeys PairKeysFor(const std::string& /*login*/) { return {}; }
  // Keeps what a call changed. False, with `why`, when it could not be kept:
  // the call then goes no further than this step allows (see identify.cpp).
  virtual bool StorePairKeys(const std::string& /*login*/, const PairKeys& /*keys*/, std::string& /*why*/) {
    return true;
  }
  // The answerer: a caller that sent `login`, a station's, was refused for
  // `why`, or proved its password or key; what the policies make of it
  // shows in the next call's answerPauseMs.
  virtual void CallerRefused(const std::string& /*login*/, Refusal /*why*/) {}
  virtual void CallerIdentified(const std::string& /*login*/) {}
};

}  // namespace brenko
