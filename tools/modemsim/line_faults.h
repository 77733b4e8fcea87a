// The byte faults of one direction of a data line: flipped bytes and lost
// bursts, drawn from a seeded generator so that a run can be repeated.
#pragma once
#include <cstdint>
#include <random>

#include "tools/modemsim/modemsim.h"

namespace modemsim {

class LineFaults {
 public:
  // `stream` tells the generators of different calls and directions apart.
  LineFaults(const FaultSetup& setup, bool active, uint64_t stream);

  // false when the byte is lost on the line; otherwise it may come out changed.
  bool Pass(uint8_t& byte);

  int64_t corrupted = 0;
  int64_t dropped = 0;

 private:
  double Draw();

  bool active_;
  double corrupt_, drop_;
  int burst_;
  int dropLeft_ = 0;
  std::mt19937_64 random_;
};

}  // namespace modemsim
