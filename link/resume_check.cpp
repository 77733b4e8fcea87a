// The receiver's check of size and held length in its resume reply.
#include "link/resume_check.h"

#include <zlib.h>

#include <cstring>

#include "platform/field_text.h"

namespace {

constexpr int kAt = PAYLOAD_SIZE - 16;  // mark (4), size (4), held (4), CRC (4)
constexpr uint8_t kMark[4] = {'B', 'r', 'k', '2'};

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The name's end, or null when the name reaches into the check's place.
const uint8_t* NameEnd(const LinkFrame& f) {
  size_t n = FieldTextLength(reinterpret_cast<const char*>(f.payload), kAt);
  return n < size_t(kAt) ? f.payload + n : nullptr;
}

// Over the name with its NUL, the mark, the size and the held length.
uint32_t Crc(const LinkFrame& f, const uint8_t* nameEnd) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, f.payload, uInt(nameEnd - f.payload + 1));
  crc = crc32(crc, f.payload + kAt, 12);
  return uint32_t(crc);
}

}  // namespace

void AddResumeCheck(LinkFrame& reply, int32_t announcedSize, int32_t held) {
  const uint8_t* end = NameEnd(reply);
  if (!end) return;
  uint8_t* p = reply.payload + kAt;
  std::memcpy(p, kMark, 4);
  Put32(p + 4, uint32_t(announcedSize));
  Put32(p + 8, uint32_t(held));
  Put32(p + 12, Crc(reply, end));
}

ResumeCheck CheckResume(const LinkFrame& reply, int64_t size) {
  const uint8_t* end = NameEnd(reply);
  const uint8_t* p = reply.payload + kAt;
  if (!end || std::memcmp(p, kMark, 4) != 0 || Get32(p + 12) != Crc(reply, end))
    return ResumeCheck::Absent;
  bool same = Get32(p + 4) == uint32_t(size) && Get32(p + 8) == reply.Length();
  return same ? ResumeCheck::Matches : ResumeCheck::Differs;
}
