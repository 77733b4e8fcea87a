// tcp_parts_bench: what each processor-bound part of a secure call costs on
// one core, over a buffer of SIZE bytes in FRAME-byte pieces as a call sends
// them: the file's SHA-256 (its identity in the header, and the receiver's
// check), ChaCha20-Poly1305 sealing and opening, and the frames' CRC-32.
// Prints one line per part, "name seconds mb_per_s".
//   tcp_parts_bench [SIZE [FRAME]]
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <vector>

#include "link/secure/noise_cipher.h"
#include "link/store/content_hash.h"

using namespace brenko;

namespace {

void Time(const char* name, size_t size, const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %.4f %.1f\n", name, s, size / s / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50u << 20;
  const size_t frame = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4096;
  std::vector<uint8_t> data(size);
  uint32_t x = 12345;
  for (uint8_t& b : data) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  NoiseCipher cipher;
  NoiseKey key{};
  key.fill(7);
  cipher.InitializeKey(key);
  const NoiseBytes ad{1, 2, 3, 4};
  std::vector<NoiseBytes> sealed;
  sealed.reserve(size / frame + 1);

  Time("sha256", size, [&] {
    ContentHasher hasher;
    for (size_t at = 0; at < size; at += frame) hasher.Add(data.data() + at, std::min(frame, size - at));
    volatile uint8_t kept = hasher.Peek()[0];
    (void)kept;
  });
  Time("seal", size, [&] {
    uint64_t nonce = 0;
    for (size_t at = 0; at < size; at += frame) {
      sealed.emplace_back();
      if (!cipher.Seal(nonce++, ad, data.data() + at, std::min(frame, size - at), sealed.back())) std::abort();
    }
  });
  Time("open", size, [&] {
    uint64_t nonce = 0;
    NoiseBytes plain;
    for (const NoiseBytes& s : sealed)
      if (!cipher.Open(nonce++, ad, s.data(), s.size(), plain)) std::abort();
  });
  Time("crc32", size, [&] {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < size; at += frame) crc = crc32(crc, data.data() + at, uInt(std::min(frame, size - at)));
    volatile uLong kept = crc;
    (void)kept;
  });
  return 0;
}
