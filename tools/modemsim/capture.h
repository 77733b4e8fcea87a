// The line capture: every data byte of a connected call, both ways, as the
// sending modem put it on the line (before the line's faults), appended to a
// file in the order sent. Each record is
//   1 byte   direction: '>' caller to callee, '<' callee to caller
//   4 bytes  the connected call's number (1, 2, ...), little-endian
//   4 bytes  the length N of the data, little-endian
//   N bytes  the data
// and nothing else is in the file, so a test can look for a password or a
// run of a file's content in either direction of any call.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

struct CapturedChunk {
  char direction = '>';  // '>' caller to callee, '<' callee to caller
  uint32_t call = 0;
  std::string data;
  bool operator==(const CapturedChunk&) const = default;
};

class CaptureFile {
 public:
  CaptureFile() = default;
  ~CaptureFile();
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  // Opens `path` for appending; false with the reason in `error`.
  bool Open(const std::string& path, std::string& error);
  // Appends one record, flushed so a reader sees it at once. False once a
  // write has failed.
  bool Append(const CapturedChunk& chunk);

 private:
  FILE* file_ = nullptr;
};

// The records of a capture, in file order. `complete` is false when the
// bytes end inside a record (which is left out) or hold a bad direction.
std::vector<CapturedChunk> ParseCapture(std::string_view bytes, bool* complete = nullptr);
// The whole file parsed; an unreadable file gives no records.
std::vector<CapturedChunk> ReadCaptureFile(const std::string& path, bool* complete = nullptr);

}  // namespace modemsim
