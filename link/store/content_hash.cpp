/*
 * Computes SHA-256 piece by piece, with the hash available at any point. HashFilePrefix runs a
 * fresh hasher through AddFilePrefix, while a caller with its own hasher can go on adding after
 * the prefix.
 */
#include "link/store/content_hash.h"

#include <gcrypt.h>

#include <algorithm>
#include <vector>

#include "link/call/crypto_library.h"

namespace brenko {

struct ContentHasher::State {
  gcry_md_hd_t md = nullptr;
};

ContentHasher::ContentHasher() : state_(new State) {
  EnsureCryptoLibrary();
  gcry_md_open(&state_->md, GCRY_MD_SHA256, 0);
}

ContentHasher::~ContentHasher() { gcry_md_close(state_->md); }

void ContentHasher::Add(const uint8_t* data, size_t n) { gcry_md_write(state_->md, data, n); }

ContentHash ContentHasher::Peek() const {
  // Reading the digest finalises a handle, so a copy is read and md can still take data.
  gcry_md_hd_t copy = nullptr;
  gcry_md_copy(&copy, state_->md);
  ContentHash h{};
  std::copy_n(gcry_md_read(copy, GCRY_MD_SHA256), h.size(), h.begin());
  gcry_md_close(copy);
  return h;
}

bool HashFilePrefix(FileHandle& file, int64_t length, ContentHash& out) {
  ContentHasher hasher;
  if (!AddFilePrefix(file, length, hasher)) return false;
  out = hasher.Peek();
  return true;
}

bool AddFilePrefix(FileHandle& file, int64_t length, ContentHasher& hasher) {
  std::vector<uint8_t> buf(64 * 1024);
  if (!file.Seek(0)) return false;
  for (int64_t done = 0; done < length;) {
    int want = int(std::min<int64_t>(int64_t(buf.size()), length - done));
    int n = file.Read(buf.data(), want);
    // Short reads are fine, but a file that ends before `length` fails, with the bytes read so far
    // already in the hasher.
    if (n <= 0) return false;
    hasher.Add(buf.data(), size_t(n));
    done += n;
  }
  return true;
}

}  // namespace brenko
