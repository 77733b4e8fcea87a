/*
 * Decides whether the rest of a file goes plain or deflated, then hands it out in pieces of the
 * size asked for. The plan is made once, before the stream is built from it. From then on Fill
 * moves file bytes, deflated or not, into a pending buffer, and Next cuts each piece from its
 * front.
 */
#include "link/ext/ext_outgoing.h"

#include <algorithm>

#include "link/call/agreement.h"

namespace brenko {

namespace {

constexpr size_t kCompressChunk = 16384;

}  // namespace

StreamPlan PlanStream(FileHandle& file, int64_t offset, int64_t size, uint16_t features, CallDictionary& sent) {
  StreamPlan plan;
  if (!(features & kFeatureZlib)) return plan;
  if ((features & kFeatureCallDictionary) && sent.Upto(sent.Newest(), plan.dictionary))
    plan.dictionaryFile = sent.Newest();
  plan.compressed = WorthCompressing(file, offset, size, plan.dictionary);
  if (!plan.compressed) {
    // StartFlags derives its second bit from this number, so a plain stream must not keep it.
    plan.dictionaryFile = 0;
    plan.dictionary.clear();
  }
  return plan;
}

OutgoingStream::OutgoingStream(FileHandle& file, int64_t offset, int64_t size, const StreamPlan& plan)
    : file_(file), pos_(offset), size_(size) {
  if (plan.compressed) deflater_ = std::make_unique<Deflater>(plan.dictionary);
}

// Reads on until `want` bytes wait to go (or the file's end): one read for
// plain bytes, as many as deflate needs to give that much.
bool OutgoingStream::Fill(size_t want) {
  while (pos_ < size_ && pending_.size() < want) {
    // Plain bytes pass one for one: with 1000 wanted and 300 waiting, 700 are read. Deflate's
    // yield is not known beforehand, so it gets fixed chunks.
    size_t ask = deflater_ ? kCompressChunk : want - pending_.size();
    chunk_.resize(size_t(std::min<int64_t>(int64_t(ask), size_ - pos_)));
    int n = file_.Seek(pos_) ? file_.Read(chunk_.data(), int(chunk_.size())) : -1;
    if (n <= 0) return false;
    pos_ += n;
    // Taken before deflating, as the receiver keeps its tail after inflating.
    KeepTail(carried_, chunk_.data(), size_t(n));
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
