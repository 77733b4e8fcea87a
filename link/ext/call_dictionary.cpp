#include "link/ext/call_dictionary.h"

#include <algorithm>

#include "link/ext/ext_ack.h"

namespace brenko {

namespace {

// Files kept for a sender that has not yet heard of the newest being stored.
// A pipelining sender names the newest file it has handed over as stored,
// while up to kMostDecided files behind it are in flight, and the receiver
// may have stored them all; twice that leaves room for acknowledgements that
// lag. At most 33 x 32 KB held (each file's dictionary as it stood).
constexpr size_t kMostFiles = 2 * kMostDecided + 1;

}  // namespace

void KeepTail(std::vector<uint8_t>& tail, const uint8_t* data, size_t n) {
  if (n >= kDictionarySize) {
    tail.assign(data + (n - kDictionarySize), data + n);
    return;
  }
  const size_t keep = kDictionarySize - n;
  if (tail.size() > keep) tail.erase(tail.begin(), tail.end() - long(keep));
  tail.insert(tail.end(), data, data + n);
}

void CallDictionary::Add(uint32_t number, const std::vector<uint8_t>& carried) {
  if (carried.empty()) return;
  KeepTail(running_, carried.data(), carried.size());
  files_.emplace_back(number, running_);
  if (files_.size() > kMostFiles) files_.pop_front();
}

bool CallDictionary::Upto(uint32_t upTo, std::vector<uint8_t>& out) {
  auto it = std::find_if(files_.begin(), files_.end(), [upTo](const auto& f) { return f.first == upTo; });
  if (it == files_.end()) return false;
  out = it->second;
  files_.erase(files_.begin(), it);
  return true;
}

}  // namespace brenko
