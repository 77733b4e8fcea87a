// Seeded byte faults of a line direction.
#include "tools/modemsim/line_faults.h"

namespace modemsim {
namespace {

std::mt19937_64 Generator(uint64_t seed, uint64_t stream) {
  std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                         static_cast<uint32_t>(stream), static_cast<uint32_t>(stream >> 32)};
  return std::mt19937_64(sequence);
}

}  // namespace

LineFaults::LineFaults(const FaultSetup& setup, bool active, uint64_t stream)
    : active_(active && (setup.corrupt > 0 || setup.drop > 0)),
      corrupt_(setup.corrupt),
      drop_(setup.drop),
      burst_(setup.burst < 1 ? 1 : setup.burst),
      random_(Generator(setup.seed, stream)) {}

// Uniform in [0, 1), the same on every library, unlike the standard distributions.
double LineFaults::Draw() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

bool LineFaults::Pass(uint8_t& byte) {
  if (!active_) return true;
  if (dropLeft_ == 0 && Draw() < drop_) dropLeft_ = burst_;
  if (dropLeft_ > 0) {
    --dropLeft_;
    ++dropped;
    return false;
  }
  if (Draw() < corrupt_) {
    // XOR with a non-zero value, so the byte really changes.
    byte ^= static_cast<uint8_t>(1 + random_() % 255);
    ++corrupted;
  }
  return true;
}

}  // namespace modemsim
