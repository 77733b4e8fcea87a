// The check bytes of a frame and of an acknowledgement.
#include "link/basic/frame_checks.h"

namespace brenko {

namespace {

// `kind` plus every payload byte, unsigned, in 32 bits.
uint32_t FrameSum(const LinkFrame& f) {
  uint32_t sum = f.kind;
  for (uint8_t b : f.payload) sum += b;
  return sum;
}

uint8_t XorRange(const uint8_t* p, int n) {
  uint8_t x = CHECK_BASE;
  for (int i = 0; i < n; ++i) x ^= p[i];
  return x;
}

constexpr int kHalf = 123;  // bytes covered by each half check

}  // namespace

bool SealLinkFrame(LinkFrame& f) {
  uint8_t dataLength = f.length[0];
  f.SetLength(FrameSum(f));
  f.length[3] = dataLength;
  f.headerCheck = CHECK_BASE ^ f.kind ^ f.length[0] ^ f.length[1] ^ f.length[2] ^ f.length[3];
  f.firstHalfCheck = XorRange(f.payload, kHalf);
  f.secondHalfCheck = XorRange(f.payload + kHalf, kHalf);
  f.frameCheck = CHECK_BASE ^ f.headerCheck ^ f.firstHalfCheck ^ f.secondHalfCheck;
  return true;
}

bool CheckLinkFrame(LinkFrame& f) {
  uint8_t h = CHECK_BASE ^ f.kind ^ f.length[0] ^ f.length[1] ^ f.length[2] ^ f.length[3];
  uint8_t a = XorRange(f.payload, kHalf);
  uint8_t b = XorRange(f.payload + kHalf, kHalf);
  uint8_t whole = CHECK_BASE ^ f.headerCheck ^ f.firstHalfCheck ^ f.secondHalfCheck;
  uint32_t storedSum = f.Length() & 0x00FFFFFFu;
  // The data length comes back into `length` whatever the outcome.
  f.SetLength(f.length[3]);
  return f.frameCheck == whole && f.headerCheck == h && f.firstHalfCheck == a &&
         f.secondHalfCheck == b && storedSum == FrameSum(f);
}

bool SealLinkAck(AckFrame& a) {
  a.check = a.code ^ CHECK_BASE;
  return true;
}

bool CheckLinkAck(const AckFrame& a) { return a.check == (a.code ^ CHECK_BASE); }

}  // namespace brenko
