#include "link/ext/ext_frames.h"

#include <zlib.h>

#include <algorithm>

#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

uint32_t Crc(const uint8_t* p, size_t n) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), p, uInt(n)));
}

constexpr size_t kJunkKept = 64;

// The length of a good frame's header at `p`, or -1 when there is none.
long HeaderLength(const uint8_t* p, size_t have) {
  WireReader r(p, have);
  if (r.U8() != kExtSync0 || r.U8() != kExtSync1) return -1;
  r.Skip(2);  // type and flags
  const size_t n = r.U16();
  r.Skip(4);  // sequence number
  const uint16_t check = r.U16();
  if (!r.ok() || check != uint16_t(Crc(p, 10)) || n > kExtMaxData) return -1;
  return long(n);
}

// Whether the CRC-32 behind the `n` data bytes of the frame at `p` covers it.
bool BodyChecks(const uint8_t* p, size_t n) {
  WireReader r(p + kExtHeaderSize + n, 4);
  return r.U32() == Crc(p, kExtHeaderSize + n);
}

// Where a whole frame that passes its checks begins after the first byte,
// or 0 when none has come yet.
size_t WholeFrameAfter(const uint8_t* p, size_t have) {
  for (size_t at = 1; at + kExtOverhead <= have; ++at) {
    long n = HeaderLength(p + at, have - at);
    if (n < 0 || at + kExtOverhead + size_t(n) > have) continue;
    if (BodyChecks(p + at, size_t(n))) return at;
  }
  return 0;
}

}  // namespace

std::vector<uint8_t> EncodeExtFrame(const ExtFrame& frame) {
  const size_t n = std::min(frame.data.size(), kExtMaxData);
  std::vector<uint8_t> out(kExtOverhead + n);
  WireWriter w(out.data(), out.size());
  w.U8(kExtSync0).U8(kExtSync1).U8(uint8_t(frame.type)).U8(frame.flags).U16(uint16_t(n)).U32(frame.seq);
  w.U16(uint16_t(Crc(out.data(), 10)));
  w.Bytes(frame.data.data(), n);
  w.U32(Crc(out.data(), kExtHeaderSize + n));
  return out;
}

void ExtScanner::Feed(const uint8_t* bytes, size_t n) {
  if (head_ > 0 && head_ >= buf_.size() / 2) {
    buf_.erase(buf_.begin(), buf_.begin() + long(head_));
    head_ = 0;
  }
  buf_.insert(buf_.end(), bytes, bytes + n);
}

void ExtScanner::Take(size_t n) { head_ += n; }

void ExtScanner::Skip(size_t n) {
  skipped_ += n;
  const uint8_t* p = buf_.data() + head_;
  junk_.insert(junk_.end(), p, p + n);
  if (junk_.size() > kJunkKept) junk_.erase(junk_.begin(), junk_.end() - long(kJunkKept));
  Take(n);
}

bool ExtScanner::DropCutFrame() {
  const uint8_t* p = buf_.data() + head_;
  const size_t have = buf_.size() - head_;
  long n = HeaderLength(p, have);
  if (n < 0 || have >= kExtOverhead + size_t(n)) return false;
  size_t next = WholeFrameAfter(p, have);
  if (next == 0) return false;
  ++damaged_;
  Skip(next);
  return true;
}

bool ExtScanner::Next(ExtFrame& out) {
  for (;;) {
    const uint8_t* p = buf_.data() + head_;
    const size_t have = buf_.size() - head_;
    // The next sync pair; a first sync byte at the very end may begin one.
    size_t at = 0;
    while (at + 1 < have && !(p[at] == kExtSync0 && p[at + 1] == kExtSync1)) ++at;
    if (at + 1 >= have && !(at < have && p[at] == kExtSync0)) at = have;
    if (at > 0) {
      Skip(at);
      continue;
    }
    if (have < kExtHeaderSize) return false;
    long header = HeaderLength(p, have);
    if (header < 0) {
      Skip(1);
      continue;
    }
    const size_t n = size_t(header);
    if (have < kExtOverhead + n) return false;
    if (!BodyChecks(p, n)) {
      // A damaged body: the header alone is not trusted to skip it whole.
      ++damaged_;
      Skip(1);
      continue;
    }
    WireReader r(p, kExtHeaderSize);
    r.Skip(2);  // sync
    out.type = ExtType(r.U8());
    out.flags = r.U8();
    r.Skip(2);  // length, read above
    out.seq = r.U32();
    out.data.assign(p + kExtHeaderSize, p + kExtHeaderSize + n);
    Take(kExtOverhead + n);
    any_ = true;
    return true;
  }
}

}  // namespace brenko
