// The bytes that the files of one call carried in one direction, kept for
// the files the receiving side stored: their last 32 KB preset the next
// file's deflate stream (zlib's preset dictionary), so that small files of
// one layout compress as well as if they went as one. Each side keeps one
// per direction, the sender of the bytes it read, the receiver of the bytes
// it stored; the Start frame names the file whose bytes end the dictionary,
// so a sender that has not yet heard of the last files being stored still
// names one both sides hold. The sender names a file only once it knows
// what became of every file before it: then both sides hold the same files
// up to it. Were they to differ all the same, zlib's check of the
// dictionary (its Adler-32 in the stream's header), and the file's hash
// after it, keep the receiver from storing other bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace brenko {

inline constexpr size_t kDictionarySize = 32 * 1024;

// Appends `n` bytes to `tail`, keeping only its last kDictionarySize.
void KeepTail(std::vector<uint8_t>& tail, const uint8_t* data, size_t n);

class CallDictionary {
 public:
  // The bytes that file `number` carried (their tail is enough), once it is
  // stored. Files come in the order of their numbers; one without bytes adds
  // nothing.
  void Add(uint32_t number, const std::vector<uint8_t>& carried);
  // The number of the newest file in; 0: none.
  uint32_t Newest() const { return files_.empty() ? 0 : files_.back().first; }
  // The dictionary as it stood once file `upTo` was in: the last
  // kDictionarySize bytes of the files up to it. False when that file is
  // not held (never stored, or older than what is kept). What no later
  // dictionary needs is let go: a sender names no older file than before.
  bool Upto(uint32_t upTo, std::vector<uint8_t>& out);

 private:
  // The last kDictionarySize bytes of every file in so far.
  std::vector<uint8_t> running_;
  // Each file with the dictionary as it stood once it was in: a file let go
  // for the count never changes the dictionary of a later one.
  std::deque<std::pair<uint32_t, std::vector<uint8_t>>> files_;
};

}  // namespace brenko
