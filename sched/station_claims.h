// A far station is in at most one call at a time, whichever line or host
// took it and whichever side began it: each call holds its station's claim
// from before the dial (or, answering, from the identification) to its
// end. The claims are file locks (platform/station_lock.h) in the station
// lock directory, one file per station, so the hosts that share a station
// set share their claims through the same directory on the share.
#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace brenko {

// Held for the whole call; released when destroyed.
class StationClaim {
 public:
  virtual ~StationClaim() = default;
};

class StationClaims {
 public:
  // Claims in the lock directory of `programDir` (CP1251; the caller keeps
  // the text alive and may fill it in later, as start-up does): the one
  // program.opt names as stationLockDir, read at every claim, or the
  // program directory itself. With no program directory the claims are
  // this process's only.
  explicit StationClaims(const char* programDir = "") : programDir_(programDir) {}
  virtual ~StationClaims() = default;

  // The claim on the station with this login for one call; nullptr when it
  // is in a call already (on another line of this host, or on another host
  // sharing the station set), or when its lock cannot be taken at all
  // (`trouble()` then says why).
  virtual std::unique_ptr<StationClaim> TryClaim(const std::string& login);

  // Why this thread's last TryClaim failed, when no holder was to blame
  // (the lock directory cannot be reached); empty when the station was
  // simply held, or the claim was had.
  std::string trouble() const;

 private:
  // The logins claimed with no program directory; shared with the claims,
  // which may outlive this object.
  struct HeldHere {
    std::mutex mutex;
    std::set<std::string> logins;
  };
  std::unique_ptr<StationClaim> ClaimHere(const std::string& login);

  const char* programDir_;
  std::shared_ptr<HeldHere> heldHere_ = std::make_shared<HeldHere>();
};

// The lock directory of `programDir` (CP1251): program.opt's stationLockDir,
// or the program directory.
std::string StationLockDir(const char* programDir);

// The lock file's name for `login`: the login's bytes in hexadecimal, so no
// byte of a login (a separator, "..", a character a share refuses, a case
// a Windows share folds) ever reaches the path.
std::string StationLockFileName(const std::string& login);

}  // namespace brenko
