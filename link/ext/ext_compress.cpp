#include "link/ext/ext_compress.h"

#include <zlib.h>

#include <algorithm>

namespace brenko {

namespace {

constexpr size_t kSample = 64 * 1024;
constexpr int kLevel = 6;

}  // namespace

struct Deflater::State {
  z_stream z{};
};

Deflater::Deflater() : s_(new State) { deflateInit(&s_->z, kLevel); }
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
    if (last ? r == Z_STREAM_END : (z.avail_in == 0 && z.avail_out != 0)) return true;
  }
}

struct Inflater::State {
  z_stream z{};
};

Inflater::Inflater() : s_(new State) { inflateInit(&s_->z); }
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
    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) return false;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    if (r == Z_STREAM_END) ended_ = true;
    if (z.avail_out != 0 && z.avail_in == 0) break;
    if (r == Z_BUF_ERROR && z.avail_out != 0) break;
  }
  return true;
}

bool WorthCompressing(FileHandle& file, int64_t offset, int64_t size) {
  size_t want = size_t(std::min<int64_t>(int64_t(kSample), size - offset));
  if (want < 64 || !file.Seek(offset)) return false;
  std::vector<uint8_t> in(want), out(compressBound(uLong(want)));
  int n = file.Read(in.data(), int(want));
  if (n <= 0) return false;
  uLongf outLen = uLongf(out.size());
  if (compress2(out.data(), &outLen, in.data(), uLong(n), kLevel) != Z_OK) return false;
  return outLen * 10 < uLongf(n) * 9;
}

}  // namespace brenko
