/*
 * Packs a file's announcement and the start of its data into flat byte strings and unpacks them on
 * the far side. Each decoder checks the length before it reads, and on false leaves its output
 * untouched.
 */
#include "link/ext/file_frames.h"

#include "link/call/wire_bytes.h"

namespace brenko {

namespace {

constexpr size_t kAnnouncementFixed = 8 + sizeof(ContentHash);
constexpr size_t kStartSize = 4 + 8;

}  // namespace

std::vector<uint8_t> EncodeFileAnnouncement(const FileAnnouncement& file) {
  std::vector<uint8_t> data(kAnnouncementFixed + file.name.size());
  WireWriter(data.data(), data.size())
      .U64(uint64_t(file.size))
      .Bytes(file.hash.data(), file.hash.size())
      .Bytes(reinterpret_cast<const uint8_t*>(file.name.data()), file.name.size());
  return data;
}

bool DecodeFileAnnouncement(const std::vector<uint8_t>& data, FileAnnouncement& out) {
  // Exactly 40 bytes pass and give an empty name; the name carries no length of its own.
  if (data.size() < kAnnouncementFixed) return false;
  WireReader r(data.data(), kAnnouncementFixed);
  out.size = int64_t(r.U64());
  r.Bytes(out.hash.data(), out.hash.size());
  out.name.assign(data.begin() + long(kAnnouncementFixed), data.end());
  return true;
}

std::vector<uint8_t> EncodeDataStart(const DataStart& start) {
  // The length alone tells the decoder whether a dictionary number follows: 12 bytes without, 16
  // with. So a number of 0 is never written.
  std::vector<uint8_t> data(kStartSize + (start.dictionaryFile ? 4 : 0));
  WireWriter w(data.data(), data.size());
  w.U32(start.file).U64(uint64_t(start.offset));
  if (start.dictionaryFile) w.U32(start.dictionaryFile);
  return data;
}

bool DecodeDataStart(const std::vector<uint8_t>& data, DataStart& out) {
  if (data.size() != kStartSize && data.size() != kStartSize + 4) return false;
  WireReader r(data.data(), data.size());
  out.file = r.U32();
  out.offset = int64_t(r.U64());
  out.dictionaryFile = data.size() > kStartSize ? r.U32() : 0;
  return true;
}

}  // namespace brenko
