// The receiver's check of size and held length in its resume reply.
#include "link/resume_check.h"

#include <zlib.h>

#include <cstring>

#include "platform/field_text.h"
#include "platform/le_bytes.h"

namespace brenko {

namespace {

constexpr int kAt = PAYLOAD_SIZE - 16;  // mark (4), size (4), held (4), CRC (4)
constexpr uint8_t kMark[4] = {'B', 'r', 'k', '2'};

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
  WriteLe32(p + 4, uint32_t(announcedSize));
  WriteLe32(p + 8, uint32_t(held));
  WriteLe32(p + 12, Crc(reply, end));
}

ResumeCheck CheckResume(const LinkFrame& reply, int64_t size) {
  const uint8_t* end = NameEnd(reply);
  const uint8_t* p = reply.payload + kAt;
  if (!end || std::memcmp(p, kMark, 4) != 0 || ReadLe32(p + 12) != Crc(reply, end))
    return ResumeCheck::Absent;
  bool same = ReadLe32(p + 4) == uint32_t(size) && ReadLe32(p + 8) == reply.Length();
  return same ? ResumeCheck::Matches : ResumeCheck::Differs;
}

}  // namespace brenko
