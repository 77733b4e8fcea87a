// Writing and reading the line capture's records.
#include "tools/modemsim/capture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace modemsim {
namespace {

constexpr size_t kHeaderSize = 9;

// Shifting puts the low byte first whatever the host's own byte order: 300 (0x12C) is written as
// 2C 01 00 00.
void PutLe32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Needs at least four bytes. The cast to uint8_t keeps a byte of 0x80 or more from being
// sign-extended over the higher ones.
uint32_t GetLe32(std::string_view bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
  return value;
}

}  // namespace

CaptureFile::~CaptureFile() {
  if (file_) std::fclose(file_);
}

bool CaptureFile::Open(const std::string& path, std::string& error) {
  // A failed open leaves file_ null, so Append then returns false and nothing more goes to the
  // previous file.
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "ab");
  if (!file_) {
    error = "cannot open capture " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool CaptureFile::Append(const CapturedChunk& chunk) {
  if (!file_) return false;
  std::string record;
  record.reserve(kHeaderSize + chunk.data.size());
  record += chunk.direction;
  PutLe32(record, chunk.call);
  PutLe32(record, static_cast<uint32_t>(chunk.data.size()));
  record += chunk.data;
  bool ok = std::fwrite(record.data(), 1, record.size(), file_) == record.size() && std::fflush(file_) == 0;
  // A failed write may have left part of a record; closing the file keeps later records from
  // landing behind it, where ParseCapture would misread them.
  if (!ok) {
    std::fclose(file_);
    file_ = nullptr;
  }
  return ok;
}

std::vector<CapturedChunk> ParseCapture(std::string_view bytes, bool* complete) {
  std::vector<CapturedChunk> chunks;
  bool whole = true;
  while (!bytes.empty()) {
    if (bytes.size() < kHeaderSize || (bytes[0] != '>' && bytes[0] != '<')) {
      whole = false;
      break;
    }
    uint32_t length = GetLe32(bytes.substr(5, 4));
    // Subtracting avoids the overflow that adding the header to a huge length could cause in a
    // 32-bit size_t; the size check above keeps the difference from wrapping. With 12 bytes left,
    // a length of 3 fits and 4 does not.
    if (bytes.size() - kHeaderSize < length) {
      whole = false;
      break;
    }
    chunks.push_back({bytes[0], GetLe32(bytes.substr(1, 4)), std::string(bytes.substr(kHeaderSize, length))});
    bytes.remove_prefix(kHeaderSize + length);
  }
  if (complete) *complete = whole;
  return chunks;
}

std::vector<CapturedChunk> ReadCaptureFile(const std::string& path, bool* complete) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  return ParseCapture(bytes, complete);
}

}  // namespace modemsim
