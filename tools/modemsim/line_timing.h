// The line timing: when each piece of a call's data was on the line, so that
// a benchmark can tell how long a direction stood idle and how long a piece
// waited behind the bytes queued before it.
#pragma once
#include <cstdint>
#include <string>

#include "tools/modemsim/sim_time.h"

namespace modemsim {

// One piece as a program wrote it to its modem: taken from the program at
// `taken`, its first byte starting to leave at `first` (later than `taken`
// while earlier bytes still queue) and its last byte gone at `last`; it
// arrives the line's latency after that.
struct LinePiece {
  char direction = '>';  // '>' caller to callee, '<' callee to caller
  uint32_t call = 0;
  int64_t bytes = 0;
  SimTime taken{};
  SimTime first{};
  SimTime last{};
};

// "> CALL BYTES TAKEN FIRST LAST\n", the times in seconds with microseconds
// on the scale the simulator's time is shifted to by `toWall` (the wall
// clock's seconds since the epoch, for comparing with the programs' traces).
std::string FormatLinePiece(const LinePiece& piece, SimTime toWall);

}  // namespace modemsim
