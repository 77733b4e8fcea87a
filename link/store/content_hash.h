// SHA-256 of a file's content, or of its first bytes: the identity a file
// header carries, against which a held part is checked before a resume.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/files.h"

namespace brenko {

using ContentHash = std::array<uint8_t, 32>;

class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;
  void Add(const uint8_t* data, size_t n);
  // The hash of everything added so far; adding may go on after it.
  ContentHash Peek() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Adds the file's first `length` bytes to `hasher`; false when they cannot
// all be read.
bool AddFilePrefix(FileHandle& file, int64_t length, ContentHasher& hasher);
// The hash of the file's first `length` bytes.
bool HashFilePrefix(FileHandle& file, int64_t length, ContentHash& out);

}  // namespace brenko
