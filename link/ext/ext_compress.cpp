/*
 * Wraps zlib's deflate and inflate so that callers feed input in pieces and output is appended to
 * a vector, passing through a 16 KB chunk on the stack. Each object holds one stream for its whole
 * life, so pieces must be added in order. WorthCompressing runs a throwaway Deflater over a
 * sample.
 */
#include "link/ext/ext_compress.h"

#include <zlib.h>

#include <algorithm>

namespace brenko {

namespace {

constexpr size_t kSample = 64 * 1024;
constexpr int kLevel = 6;

}  // namespace

struct Deflater::State {
  // Zeroed, so that zlib uses its default allocators.
  z_stream z{};
};

Deflater::Deflater(const std::vector<uint8_t>& dictionary) : s_(new State) {
  deflateInit(&s_->z, kLevel);
  // zlib takes a preset dictionary only before the first deflate call.
  if (!dictionary.empty()) deflateSetDictionary(&s_->z, dictionary.data(), uInt(dictionary.size()));
}
Deflater::~Deflater() { deflateEnd(&s_->z); }

bool Deflater::Add(const uint8_t* data, size_t n, bool last, std::vector<uint8_t>& out) {
  z_stream& z = s_->z;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(n);
  uint8_t chunk[16384];
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    int r = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
    if (r == Z_STREAM_ERROR) return false;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    // Without `last`, a full chunk may mean more output is waiting, so the loop goes on until
    // input is used up and room is left. zlib may still hold bytes back until a later call.
    if (last ? r == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return true;
  }
}

struct Inflater::State {
  z_stream z{};
  std::vector<uint8_t> dictionary;
};

Inflater::Inflater(std::vector<uint8_t> dictionary) : s_(new State) {
  inflateInit(&s_->z);
  // Kept until inflate asks for it, which it does only after reading the stream's header.
  s_->dictionary = std::move(dictionary);
}
Inflater::~Inflater() { inflateEnd(&s_->z); }

bool Inflater::Add(const uint8_t* data, size_t n, std::vector<uint8_t>& out) {
  z_stream& z = s_->z;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = uInt(n);
  uint8_t chunk[16384];
  while (z.avail_in > 0 || !ended_) {
    if (ended_) return false;  // bytes behind the stream's end
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    int r = inflate(&z, Z_NO_FLUSH);
    // zlib checks that the dictionary is the one the stream was preset with.
    if (r == Z_NEED_DICT && !s_->dictionary.empty() &&
        inflateSetDictionary(&z, s_->dictionary.data(), uInt(s_->dictionary.size())) == Z_OK)
      continue;
    // Z_BUF_ERROR only means no progress was possible, as when the input has run out.
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (r == Z_STREAM_END) ended_ = true;
    if (z.avail_out != 0 && z.avail_in == 0) break;
    if (r == Z_BUF_ERROR && z.avail_out != 0) break;
  }
  return true;
}

bool WorthCompressing(FileHandle& file, int64_t offset, int64_t size, const std::vector<uint8_t>& dictionary) {
  size_t want = size_t(std::min<int64_t>(int64_t(kSample), size - offset));
  if (want < 64 || !file.Seek(offset)) return false;
  std::vector<uint8_t> in(want), out;
  int n = file.Read(in.data(), int(want));
  if (n <= 0) return false;
  Deflater deflater(dictionary);
  if (!deflater.Add(in.data(), size_t(n), true, out)) return false;
  // Must save more than a tenth: 1000 bytes pass at 899 but not at 900. Measured against the bytes
  // actually read.
  return out.size() * 10 < size_t(n) * 9;
}

}  // namespace brenko
