/*
 * Hands out a station's claim as an object whose destruction ends it. With a program directory,
 * TryClaim takes a lock file; without one, it enters the login in a set kept in memory. Both ways
 * rewrite the calling thread's trouble text, so it must be read before that thread claims again.
 */
#include "sched/station_claims.h"

#include <functional>

#include "config/program_options.h"
#include "platform/files.h"
#include "platform/station_lock.h"

namespace brenko {

namespace {

class LockedClaim : public StationClaim {
 public:
  explicit LockedClaim(std::unique_ptr<StationLock> lock) : lock_(std::move(lock)) {}

 private:
  std::unique_ptr<StationLock> lock_;
};

class ClaimHeldHere : public StationClaim {
 public:
  explicit ClaimHeldHere(std::function<void()> release) : release_(std::move(release)) {}
  ~ClaimHeldHere() override { release_(); }

 private:
  std::function<void()> release_;
};

// Read on the thread that tried, right after: other lines claim meanwhile.
thread_local std::string lastTrouble;

}  // namespace

std::string StationLockDir(const char* programDir) {
  ProgramOptions options;
  LoadProgramOptions(programDir, options);  // an unreadable file names no directory
  const std::string named = options.Get(kStationLockDirOption);
  return named.empty() ? std::string(programDir) : named;
}

std::string StationLockFileName(const std::string& login) {
  static const char kHex[] = "0123456789abcdef";
  std::string name = "station-";
  // Unsigned, so that the shift gives 0 to 15 for bytes over 127 too; the login "A1" gives
  // "station-4131.lock".
  for (unsigned char c : login) {
    name += kHex[c >> 4];
    name += kHex[c & 15];
  }
  return name + ".lock";
}

std::unique_ptr<StationClaim> StationClaims::TryClaim(const std::string& login) {
  if (!programDir_ || !programDir_[0]) return ClaimHere(login);
  const std::string path = JoinPath(StationLockDir(programDir_), StationLockFileName(login));
  std::string why;
  std::unique_ptr<StationLock> lock = TryStationLock(path.c_str(), why);
  lastTrouble = why;
  if (!lock) return nullptr;
  return std::make_unique<LockedClaim>(std::move(lock));
}

std::string StationClaims::trouble() const { return lastTrouble; }

std::unique_ptr<StationClaim> StationClaims::ClaimHere(const std::string& login) {
  lastTrouble.clear();
  std::lock_guard<std::mutex> guard(heldHere_->mutex);
  if (!heldHere_->logins.insert(login).second) return nullptr;
  // The claim keeps its own reference to the set, so it can still release after this StationClaims
  // is gone. The mutex is taken again because the claim may end on another thread.
  return std::make_unique<ClaimHeldHere>([held = heldHere_, login] {
    std::lock_guard<std::mutex> release(held->mutex);
    held->logins.erase(login);
  });
}

}  // namespace brenko
