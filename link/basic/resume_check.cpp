// The receiver's check of size and held length in its resume reply.
#include "link/basic/resume_check.h"

#include <zlib.h>

#include <cstring>

#include "link/call/wire_bytes.h"
#include "platform/field_text.h"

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
  WireWriter w(reply.payload + kAt, 16);
  w.Bytes(kMark, 4).U32(uint32_t(announcedSize)).U32(uint32_t(held));
  w.U32(Crc(reply, end));  // over the fields just written
}

ResumeCheck CheckResume(const LinkFrame& reply, int64_t size) {
  const uint8_t* end = NameEnd(reply);
  if (!end) return ResumeCheck::Absent;
  WireReader r(reply.payload + kAt, 16);
  uint8_t mark[4];
  r.Bytes(mark, 4);
  const uint32_t announced = r.U32();
  const uint32_t held = r.U32();
  const uint32_t crc = r.U32();
  if (std::memcmp(mark, kMark, 4) != 0 || crc != Crc(reply, end)) return ResumeCheck::Absent;
  bool same = announced == uint32_t(size) && held == reply.Length();
  return same ? ResumeCheck::Matches : ResumeCheck::Differs;
}

}  // namespace brenko
