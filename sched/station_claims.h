// A far station is in at most one call at a time, across the lines of this
// host (and, where the claims are kept over the shared file system, across
// hosts): a call holds its station's claim from before the dial, or from
// the caller's identification, to the hang-up.
#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace brenko {

class StationClaim {
 public:
  virtual ~StationClaim() = default;  // held for the whole call; released when destroyed
};

class StationClaims {
 public:
  // The claim on the station with this login for one call; nullptr when it is in a call already
  // (on another line of this host, or on another host sharing the station set).
  virtual std::unique_ptr<StationClaim> TryClaim(const std::string& login);
  virtual ~StationClaims() = default;

 private:
  class Held;
  // The logins in a call on one of this process's lines.
  std::shared_ptr<std::pair<std::mutex, std::set<std::string>>> held_ =
      std::make_shared<std::pair<std::mutex, std::set<std::string>>>();
};

}  // namespace brenko
