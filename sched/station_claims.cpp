// The claims of this process's lines, kept in memory: a claim outlives
// nothing it needs, since it shares the set it is entered in.
#include "sched/station_claims.h"

namespace brenko {

class StationClaims::Held final : public StationClaim {
 public:
  Held(std::shared_ptr<std::pair<std::mutex, std::set<std::string>>> held, std::string login)
      : held_(std::move(held)), login_(std::move(login)) {}
  ~Held() override {
    std::lock_guard<std::mutex> lock(held_->first);
    held_->second.erase(login_);
  }

 private:
  std::shared_ptr<std::pair<std::mutex, std::set<std::string>>> held_;
  std::string login_;
};

std::unique_ptr<StationClaim> StationClaims::TryClaim(const std::string& login) {
  std::lock_guard<std::mutex> lock(held_->first);
  if (!held_->second.insert(login).second) return nullptr;
  return std::make_unique<Held>(held_, login);
}

}  // namespace brenko
