// A file's bytes from its resume point, cut into data frames of the size
// the sender asks for: as they are, or as one zlib stream (preset with a
// dictionary, when one is given).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "link/ext/call_dictionary.h"
#include "link/ext/ext_compress.h"
#include "platform/files.h"

namespace brenko {

// How a file's bytes go: compressed or not, and preset with the call's
// dictionary as it stood after file `dictionaryFile` (0: none).
struct StreamPlan {
  bool compressed = false;
  uint32_t dictionaryFile = 0;
  std::vector<uint8_t> dictionary;
  // The Start frame's flags: 1 compressed, 2 preset with the dictionary.
  uint8_t StartFlags() const { return uint8_t((compressed ? 1 : 0) | (dictionaryFile ? 2 : 0)); }
};

// The plan for the bytes from `offset`: compressed when the agreement has
// zlib and deflate makes them smaller, preset when it has the call
// dictionary too and earlier files of the call were stored. A resumed file
// is a stream of its own from its offset like any other, so the dictionary
// serves it as well.
StreamPlan PlanStream(FileHandle& file, int64_t offset, int64_t size, uint16_t features, CallDictionary& sent);

class OutgoingStream {
 public:
  OutgoingStream(FileHandle& file, int64_t offset, int64_t size, const StreamPlan& plan);
  // The next frame's data, at most `want` bytes; false when the file cannot
  // be read. Empty once everything is out.
  bool Next(size_t want, std::vector<uint8_t>& data);
  bool Done() const { return pos_ == size_ && pending_.empty(); }
  // How far into the file the frames so far reach.
  int64_t Position() const { return pos_; }
  // The last bytes read from the file (call_dictionary.h).
  const std::vector<uint8_t>& Carried() const { return carried_; }

 private:
  bool Fill(size_t want);

  FileHandle& file_;
  int64_t pos_, size_;
  std::unique_ptr<Deflater> deflater_;
  std::vector<uint8_t> pending_, chunk_, carried_;
};

}  // namespace brenko
