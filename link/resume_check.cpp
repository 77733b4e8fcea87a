// The receiver's check of size and held length in its resume reply.
#include "link/resume_check.h"

#include <cstring>

namespace {

constexpr int kAt = PAYLOAD_SIZE - 13;  // mark (4), size (4), held (4), check (1)
constexpr uint8_t kMark[4] = {'B', 'r', 'k', '1'};

uint8_t CheckByte(const uint8_t* p) {
  uint8_t x = CHECK_BASE;
  for (int i = 0; i < 12; ++i) x ^= p[i];
  return x;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void AddResumeCheck(LinkFrame& reply, int32_t announcedSize, int32_t held) {
  if (std::memchr(reply.payload, 0, kAt) == nullptr) return;  // the name reaches into it
  uint8_t* p = reply.payload + kAt;
  std::memcpy(p, kMark, 4);
  Put32(p + 4, uint32_t(announcedSize));
  Put32(p + 8, uint32_t(held));
  p[12] = CheckByte(p);
}

ResumeCheck CheckResume(const LinkFrame& reply, int64_t size) {
  const uint8_t* p = reply.payload + kAt;
  if (std::memchr(reply.payload, 0, kAt) == nullptr || std::memcmp(p, kMark, 4) != 0 ||
      p[12] != CheckByte(p))
    return ResumeCheck::Absent;
  bool same = Get32(p + 4) == uint32_t(size) && Get32(p + 8) == reply.Length();
  return same ? ResumeCheck::Matches : ResumeCheck::Differs;
}
