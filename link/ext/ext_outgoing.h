// A file's bytes from its resume point, cut into data frames of the size
// the sender asks for: as they are, or as one zlib stream.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "link/ext/ext_compress.h"
#include "platform/files.h"

namespace brenko {

class OutgoingStream {
 public:
  OutgoingStream(FileHandle& file, int64_t offset, int64_t size, bool compressed);
  // The next frame's data, at most `want` bytes; false when the file cannot
  // be read. Empty once everything is out.
  bool Next(size_t want, std::vector<uint8_t>& data);
  bool Done() const { return pos_ == size_ && pending_.empty(); }
  // How far into the file the frames so far reach.
  int64_t Position() const { return pos_; }

 private:
  bool Fill(size_t want);

  FileHandle& file_;
  int64_t pos_, size_;
  std::unique_ptr<Deflater> deflater_;
  std::vector<uint8_t> pending_, chunk_;
};

}  // namespace brenko
