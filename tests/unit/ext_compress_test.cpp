#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "link/ext/ext_compress.h"

using namespace brenko;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Csv(size_t n) {
  std::string s;
  for (int i = 0; s.size() < n; ++i)
    s += std::to_string(100000 + i) + ";2026-12-" + std::to_string(1 + i % 28) + ";Поставка;" +
         std::to_string((i * 7919) % 100000) + ",00;RUB\n";
  return Bytes(s.begin(), s.begin() + long(n));
}

Bytes Random(size_t n) {
  std::mt19937 rng(5);
  Bytes b(n);
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

// Through the deflater in pieces, then through the inflater in others.
Bytes RoundTrip(const Bytes& in, size_t piece) {
  Deflater d;
  Bytes z;
  for (size_t at = 0; at < in.size(); at += piece)
    EXPECT_TRUE(d.Add(in.data() + at, std::min(piece, in.size() - at), at + piece >= in.size(), z));
  if (in.empty()) {
    EXPECT_TRUE(d.Add(nullptr, 0, true, z));
  }
  Inflater inf;
  Bytes out;
  for (size_t at = 0; at < z.size(); at += 97) EXPECT_TRUE(inf.Add(z.data() + at, std::min<size_t>(97, z.size() - at), out));
  EXPECT_TRUE(inf.ended());
  return out;
}

TEST(ExtCompress, StreamsRoundTripInAnyPieces) {
  for (const Bytes& in : {Bytes{}, Csv(100000), Random(70000)})
    for (size_t piece : {size_t(1000), size_t(16384)}) EXPECT_EQ(RoundTrip(in, piece), in) << in.size();
}

TEST(ExtCompress, BytesBehindTheStreamAreRefused) {
  Deflater d;
  Bytes csv = Csv(5000), z;
  ASSERT_TRUE(d.Add(csv.data(), csv.size(), true, z));
  z.push_back(0x42);
  Inflater inf;
  Bytes out;
  EXPECT_FALSE(inf.Add(z.data(), z.size(), out));
}

TEST(ExtCompress, OnlyWhatComesOutSmallerIsCompressed) {
  std::string path = testing::TempDir() + "/ext_compress_sample";
  auto judge = [&](const Bytes& content, int64_t offset) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    auto h = OpenFile(path.c_str(), FileOpen::ReadExisting, FileShare::Read);
    return h && WorthCompressing(*h, offset, int64_t(content.size()));
  };
  EXPECT_TRUE(judge(Csv(200000), 0));
  EXPECT_FALSE(judge(Random(200000), 0));
  Bytes mixed = Csv(100000), noise = Random(100000);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  EXPECT_FALSE(judge(mixed, 100000)) << "judged from the resume point on";
  std::remove(path.c_str());
}

}  // namespace
