// Telling a repeated block from a next block of the same content.
#include "link/basic/resend_guard.h"

#include <cstring>

#include "link/basic/frame_line.h"

namespace brenko {

namespace {

// The data length of a sealed frame as it arrived.
uint8_t DataLength(const LinkFrame& raw) { return raw.length[3]; }

int DifferingBytes(const LinkFrame& a, const LinkFrame& b) {
  int n = 0;
  for (int i = 0; i < FRAME_SIZE; ++i) n += a.Bytes()[i] != b.Bytes()[i];
  return n;
}

}  // namespace

void ResendGuard::Stored(const LinkFrame& raw) {
  last_ = raw;
  haveLast_ = true;
  trouble_ = decided_ = movedOn_ = false;
}

void ResendGuard::Decide(bool movedOn) {
  trouble_ = true;
  if (decided_) return;
  decided_ = true;
  movedOn_ = movedOn;
}

void ResendGuard::ReadFailed() { Decide(false); }

void ResendGuard::Unverified(FrameLine& link, const LinkFrame& raw) {
  if (!haveLast_) return Decide(false);
  if (raw.kind == ACK_REPEAT) {
    LinkFrame block = raw;
    block.kind = FRAME_DATA;
    LinkFrame probe = block;
    if (link.CheckFrame(probe)) return Decide(!SameData(block));
    return Decide(false);
  }
  // A data frame (kind intact) hit in one byte elsewhere: a first frame of
  // kind 15 can only be the sender's next block.
  bool damagedData = raw.kind == FRAME_DATA && DifferingBytes(raw, last_) == 1;
  Decide(damagedData);
}

bool ResendGuard::SameData(const LinkFrame& a) const {
  uint8_t n = DataLength(a);
  return n == DataLength(last_) && n <= PAYLOAD_SIZE &&
         std::memcmp(a.payload, last_.payload, n) == 0;
}

bool ResendGuard::IsRepeat(const LinkFrame& raw) const {
  return haveLast_ && trouble_ && !movedOn_ && SameData(raw);
}

}  // namespace brenko
