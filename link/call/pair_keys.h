// The keys one station holds for the secure calls with one far station:
// the password-derived key until the two are paired, then the random pair
// key their calls agreed on (and, while a new one is being agreed, the one
// before it). The link is handed them per login and hands back what a call
// changed; where they are kept is the scheduler's business.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace brenko {

using PairKey = std::array<uint8_t, 32>;

struct PairKeys {
  // The password-derived key is one of them: the station is not paired yet
  // (or its first pair key is still unproven by the far side).
  bool password = true;
  // At most two, the newest first.
  std::vector<PairKey> keys;
  bool Paired() const { return !password; }
};

}  // namespace brenko
