// One line of the line timing file.
#include "tools/modemsim/line_timing.h"

#include <cinttypes>
#include <cstdio>

namespace modemsim {
namespace {

// Integer division keeps every microsecond even in epoch-sized times, and the zero padding keeps
// the fraction's place value: 2000050 us becomes "2.000050".
std::string Seconds(SimTime t) {
  int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(t).count();
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, us / 1000000, us % 1000000);
  return text;
}

}  // namespace

// The same shift goes on all three times, so the gaps between them stay as simulated.
std::string FormatLinePiece(const LinePiece& piece, SimTime toWall) {
  return std::string(1, piece.direction) + " " + std::to_string(piece.call) + " " + std::to_string(piece.bytes) + " " +
         Seconds(piece.taken + toWall) + " " + Seconds(piece.first + toWall) + " " + Seconds(piece.last + toWall) +
         "\n";
}

}  // namespace modemsim
