#include "link/ext/ext_ack.h"

#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

constexpr size_t kShortAck = 8, kFullAck = 56;

}  // namespace

std::vector<uint8_t> EncodeAck(const ExtAck& ack) {
  std::vector<uint8_t> d(ack.state == ExtFileState::None ? kShortAck : kFullAck);
  WireWriter w(d.data(), d.size());
  w.U32(ack.cumulative).U32(ack.selective);
  if (ack.state == ExtFileState::None) return d;
  w.U32(ack.file).U8(uint8_t(ack.state)).Zeros(3).U64(uint64_t(ack.held));
  w.Bytes(ack.heldHash.data(), ack.heldHash.size());
  return d;
}

bool DecodeAck(const std::vector<uint8_t>& d, ExtAck& out) {
  if (d.size() != kShortAck && d.size() != kFullAck) return false;
  WireReader r(d.data(), d.size());
  ExtAck ack;
  ack.cumulative = r.U32();
  ack.selective = r.U32();
  if (d.size() == kFullAck) {
    ack.file = r.U32();
    const uint8_t state = r.U8();
    if (state < uint8_t(ExtFileState::Holds) || state > uint8_t(ExtFileState::End)) return false;
    ack.state = ExtFileState(state);
    r.Skip(3);
    ack.held = int64_t(r.U64());
    r.Bytes(ack.heldHash.data(), ack.heldHash.size());
  }
  if (!r.ok()) return false;
  out = ack;
  return true;
}

}  // namespace brenko
