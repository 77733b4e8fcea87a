// zlib streams for the extended transfer: a file's bytes from its resume
// point, compressed when that makes them smaller on the line, the stream
// preset with a dictionary both sides hold when there is one.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace brenko {

// Whether deflate (with `dictionary`, when not empty) makes the bytes from
// `offset` noticeably smaller, judged on a sample of the first 64 KB (the
// file is left positioned anywhere).
bool WorthCompressing(FileHandle& file, int64_t offset, int64_t size, const std::vector<uint8_t>& dictionary = {});

class Deflater {
 public:
  // `dictionary` (empty: none) presets the stream.
  explicit Deflater(const std::vector<uint8_t>& dictionary = {});
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // Adds input; `last` ends the stream. Output gathers in `out`.
  bool Add(const uint8_t* data, size_t n, bool last, std::vector<uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

class Inflater {
 public:
  // `dictionary`: the one the stream was preset with (empty: none).
  explicit Inflater(std::vector<uint8_t> dictionary = {});
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  // Adds compressed input; the bytes it gives go to `out`. False on a
  // stream that is not deflate's, on one preset with another dictionary
  // than ours, or on bytes after its end.
  bool Add(const uint8_t* data, size_t n, std::vector<uint8_t>& out);
  bool ended() const { return ended_; }

 private:
  struct State;
  std::unique_ptr<State> s_;
  bool ended_ = false;
};

}  // namespace brenko
