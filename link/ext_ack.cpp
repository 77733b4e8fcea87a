/*
 * Packs an acknowledgement into 8 bytes, or 56 when it also tells a file's state; the reader tells
 * the two apart by length alone.
 */
#include "link/ext_ack.h"

#include <algorithm>

#include "platform/le_bytes.h"

namespace brenko {

std::vector<uint8_t> EncodeAck(const ExtAck& ack) {
  std::vector<uint8_t> d(ack.state == ExtFileState::None ? 8 : 56, 0);
  WriteLe32(&d[0], ack.cumulative);
  WriteLe32(&d[4], ack.selective);
  if (ack.state == ExtFileState::None) return d;
  WriteLe32(&d[8], ack.file);
  d[12] = uint8_t(ack.state);
  // The 64-bit value goes as two halves, low first: 0x100000005 gives 5 here and 1 at byte 20.
  WriteLe32(&d[16], uint32_t(uint64_t(ack.held)));
  WriteLe32(&d[20], uint32_t(uint64_t(ack.held) >> 32));
  std::copy(ack.heldHash.begin(), ack.heldHash.end(), d.begin() + 24);
  return d;
}

bool DecodeAck(const std::vector<uint8_t>& d, ExtAck& out) {
  if (d.size() != 8 && d.size() != 56) return false;
  out = ExtAck{};
  out.cumulative = ReadLe32(&d[0]);
  out.selective = ReadLe32(&d[4]);
  if (d.size() == 8) return true;
  // A state out of range fails after the first two fields are set, so on false `out` must not be
  // used.
  if (d[12] < uint8_t(ExtFileState::Holds) || d[12] > uint8_t(ExtFileState::End)) return false;
  out.file = ReadLe32(&d[8]);
  out.state = ExtFileState(d[12]);
  out.held = int64_t(uint64_t(ReadLe32(&d[16])) | uint64_t(ReadLe32(&d[20])) << 32);
  std::copy(d.begin() + 24, d.begin() + 56, out.heldHash.begin());
  return true;
}

}  // namespace brenko
