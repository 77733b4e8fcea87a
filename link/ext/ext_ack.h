// The receiving side's acknowledgement in the extended transfer: which
// frames have arrived, and, while it has something to say about the file in
// hand, what it holds of it. Every acknowledgement repeats that state, so a
// lost one costs nothing: the next tells the same.
//
//   0  4  cumulative: the first frame number not yet arrived
//   4  4  selective: bit i set when frame cumulative + 1 + i has arrived
//  (then, while there is a file state:)
//   8  4  the number of the file's File frame
//  12  1  state: 1 holds `held` bytes (resume there), 2 stored whole,
//            3 refused, 4 failed (try at a later call), 5 end of the call
//  13  3  zero
//  16  8  held bytes, little-endian
//  24 32  SHA-256 of the held bytes
//
// With pipelined files agreed, several files may be in flight, and a later
// file's state would overtake an earlier one's "stored". Every
// acknowledgement then tells the outcomes of the latest files decided, and
// the file state only while it is one of the others (holds, end):
//
//   0  4  cumulative
//   4  4  selective
//   8  1  n, the outcomes that follow (at most kMostDecided)
//   9 5n  each: the number of the file's File frame (4), its state (1:
//            stored, refused or failed), oldest first
//  (then, while there is a file state: the 48 bytes at 8 above)
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "link/store/content_hash.h"

namespace brenko {

enum class ExtFileState : uint8_t { None = 0, Holds = 1, Stored = 2, Refused = 3, Failed = 4, End = 5 };

// The outcomes a pipelined acknowledgement repeats: as many as the files the
// sender keeps undecided in flight.
inline constexpr size_t kMostDecided = 16;

struct ExtAck {
  uint32_t cumulative = 0;
  uint32_t selective = 0;
  uint32_t file = 0;
  ExtFileState state = ExtFileState::None;
  int64_t held = 0;
  ContentHash heldHash{};
  // Pipelined only: the latest files' outcomes, oldest first.
  std::vector<std::pair<uint32_t, ExtFileState>> decided{};
};

// `pipelined`: the form with the outcomes.
std::vector<uint8_t> EncodeAck(const ExtAck& ack, bool pipelined = false);
bool DecodeAck(const std::vector<uint8_t>& data, ExtAck& out, bool pipelined = false);

}  // namespace brenko
