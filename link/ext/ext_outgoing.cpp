#include "link/ext/ext_outgoing.h"

#include <algorithm>

namespace brenko {

namespace {

constexpr size_t kCompressChunk = 16384;

}  // namespace

OutgoingStream::OutgoingStream(FileHandle& file, int64_t offset, int64_t size, bool compressed)
    : file_(file), pos_(offset), size_(size) {
  if (compressed) deflater_ = std::make_unique<Deflater>();
}

// Reads on until `want` bytes wait to go (or the file's end): one read for
// plain bytes, as many as deflate needs to give that much.
bool OutgoingStream::Fill(size_t want) {
  while (pos_ < size_ && pending_.size() < want) {
    size_t ask = deflater_ ? kCompressChunk : want - pending_.size();
    chunk_.resize(size_t(std::min<int64_t>(int64_t(ask), size_ - pos_)));
    int n = file_.Seek(pos_) ? file_.Read(chunk_.data(), int(chunk_.size())) : -1;
    if (n <= 0) return false;
    pos_ += n;
    if (!deflater_)
      pending_.insert(pending_.end(), chunk_.begin(), chunk_.begin() + n);
    else if (!deflater_->Add(chunk_.data(), size_t(n), pos_ == size_, pending_))
      return false;
  }
  return true;
}

bool OutgoingStream::Next(size_t want, std::vector<uint8_t>& data) {
  if (!Fill(want)) return false;
  const size_t take = std::min(want, pending_.size());
  data.assign(pending_.begin(), pending_.begin() + long(take));
  pending_.erase(pending_.begin(), pending_.begin() + long(take));
  return true;
}

}  // namespace brenko
