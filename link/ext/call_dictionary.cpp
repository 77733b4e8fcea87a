#include "link/ext/call_dictionary.h"

#include <algorithm>

namespace brenko {

namespace {

// Files kept for a sender that has not yet heard of the newest being stored:
// more than its window of frames can span (each file takes at least its
// File, Start and Data frames), and at most 512 KB held.
constexpr size_t kMostFiles = 16;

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
  std::vector<uint8_t> tail;
  KeepTail(tail, carried.data(), carried.size());
  files_.emplace_back(number, std::move(tail));
  if (files_.size() > kMostFiles) files_.pop_front();
}

bool CallDictionary::Upto(uint32_t upTo, std::vector<uint8_t>& out) {
  auto end = std::find_if(files_.begin(), files_.end(), [upTo](const auto& f) { return f.first == upTo; });
  if (end == files_.end()) return false;
  ++end;
  auto from = end;
  size_t bytes = 0;
  while (from != files_.begin() && bytes < kDictionarySize) bytes += (--from)->second.size();
  out.clear();
  for (auto it = from; it != end; ++it) KeepTail(out, it->second.data(), it->second.size());
  files_.erase(files_.begin(), from);
  return true;
}

}  // namespace brenko
