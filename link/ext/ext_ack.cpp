/*
 * Turns an ExtAck into bytes and back, in a plain and a pipelined form. Nothing in the bytes says
 * which form they are, so both ends must pass the same `pipelined`. Within a form the total size
 * tells whether a file state follows, so decoding accepts exact sizes only. PutState and ReadState
 * serve both forms and must keep the same field order.
 */
#include "link/ext/ext_ack.h"

#include <algorithm>

#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

// The state is 4 + 1 + 3 + 8 + 32 = 48 bytes, so a plain acknowledgement is 8 or 56.
constexpr size_t kShortAck = 8, kStateSize = 48, kFullAck = kShortAck + kStateSize;
constexpr size_t kOutcomeSize = 5;

// The states that settle a file; Holds and End do not.
bool IsOutcome(ExtFileState s) {
  return s == ExtFileState::Stored || s == ExtFileState::Refused || s == ExtFileState::Failed;
}

void PutState(WireWriter& w, const ExtAck& ack) {
  w.U32(ack.file).U8(uint8_t(ack.state)).Zeros(3).U64(uint64_t(ack.held));
  w.Bytes(ack.heldHash.data(), ack.heldHash.size());
}

bool ReadState(WireReader& r, ExtAck& ack) {
  ack.file = r.U32();
  const uint8_t state = r.U8();
  // None is out of range too: a sender with no state leaves the whole block out.
  if (state < uint8_t(ExtFileState::Holds) || state > uint8_t(ExtFileState::End)) return false;
  ack.state = ExtFileState(state);
  r.Skip(3);
  ack.held = int64_t(r.U64());
  r.Bytes(ack.heldHash.data(), ack.heldHash.size());
  return true;
}

std::vector<uint8_t> EncodePipelined(const ExtAck& ack) {
  const size_t n = std::min(ack.decided.size(), kMostDecided);
  // An outcome is among the outcomes already.
  const bool state = ack.state != ExtFileState::None && !IsOutcome(ack.state);
  // Two outcomes with a state take 8 + 1 + 10 + 48 = 67 bytes.
  std::vector<uint8_t> d(kShortAck + 1 + n * kOutcomeSize + (state ? kStateSize : 0));
  WireWriter w(d.data(), d.size());
  w.U32(ack.cumulative).U32(ack.selective).U8(uint8_t(n));
  // Starts past the oldest when there are too many: of 20 decided, indices 4 to 19 go out.
  for (size_t i = ack.decided.size() - n; i < ack.decided.size(); ++i)
    w.U32(ack.decided[i].first).U8(uint8_t(ack.decided[i].second));
  if (state) PutState(w, ack);
  return d;
}

bool DecodePipelined(const std::vector<uint8_t>& d, ExtAck& ack) {
  if (d.size() < kShortAck + 1) return false;
  WireReader r(d.data(), d.size());
  ack.cumulative = r.U32();
  ack.selective = r.U32();
  const size_t n = r.U8();
  const size_t outcomes = kShortAck + 1 + n * kOutcomeSize;
  // Checked before the outcomes are read: n = 2 allows only 19 or 67 bytes.
  if (n > kMostDecided || (d.size() != outcomes && d.size() != outcomes + kStateSize)) return false;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t file = r.U32();
    const ExtFileState state = ExtFileState(r.U8());
    if (!IsOutcome(state)) return false;
    ack.decided.emplace_back(file, state);
  }
  if (d.size() == outcomes) return r.ok();
  // An outcome in the state block is rejected, as the encoder puts outcomes only in the list.
  return ReadState(r, ack) && !IsOutcome(ack.state) && r.ok();
}

}  // namespace

std::vector<uint8_t> EncodeAck(const ExtAck& ack, bool pipelined) {
  if (pipelined) return EncodePipelined(ack);
  std::vector<uint8_t> d(ack.state == ExtFileState::None ? kShortAck : kFullAck);
  WireWriter w(d.data(), d.size());
  w.U32(ack.cumulative).U32(ack.selective);
  if (ack.state != ExtFileState::None) PutState(w, ack);
  return d;
}

bool DecodeAck(const std::vector<uint8_t>& d, ExtAck& out, bool pipelined) {
  // Decoded into a local, so `out` keeps its old value when the data is rejected.
  ExtAck ack;
  if (pipelined) {
    if (!DecodePipelined(d, ack)) return false;
    out = std::move(ack);
    return true;
  }
  if (d.size() != kShortAck && d.size() != kFullAck) return false;
  WireReader r(d.data(), d.size());
  ack.cumulative = r.U32();
  ack.selective = r.U32();
  if (d.size() == kFullAck && !ReadState(r, ack)) return false;
  if (!r.ok()) return false;
  out = ack;
  return true;
}

}  // namespace brenko
