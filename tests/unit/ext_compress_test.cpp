#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "link/ext/call_dictionary.h"
#include "link/ext/ext_ack.h"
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

Bytes Random(size_t n, unsigned seed = 5) {
  std::mt19937 rng(seed);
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

Bytes Deflated(const Bytes& in, const Bytes& dictionary) {
  Deflater d(dictionary);
  Bytes z;
  EXPECT_TRUE(d.Add(in.data(), in.size(), true, z));
  return z;
}

// A stream preset with a dictionary inflates only with that same one: with
// none or another, the inflater refuses it rather than give other bytes.
TEST(ExtCompress, PresetStreamInflatesOnlyWithItsDictionary) {
  const Bytes both = Csv(21500), earlier(both.begin(), both.begin() + 20000), next(both.begin() + 20000, both.end());
  const Bytes z = Deflated(next, earlier);
  EXPECT_LT(z.size(), Deflated(next, {}).size()) << "the dictionary is in use";
  Bytes other = earlier;
  other[100] ^= 1;
  struct Case {
    const char* what;
    Bytes dictionary;
    bool ok;
  } cases[] = {{"its own", earlier, true}, {"none", {}, false}, {"another", other, false}};
  for (const Case& c : cases) {
    Inflater inf(c.dictionary);
    Bytes out;
    bool ok = true;
    for (size_t at = 0; at < z.size() && ok; at += 5)
      ok = inf.Add(z.data() + at, std::min<size_t>(5, z.size() - at), out);
    EXPECT_EQ(ok && inf.ended(), c.ok) << c.what;
    if (c.ok) EXPECT_EQ(out, next) << c.what;
    else EXPECT_TRUE(out.empty()) << c.what;
  }
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes LastOf(const Bytes& b, size_t n) { return Bytes(b.end() - long(std::min(n, b.size())), b.end()); }

// The dictionary named by a file is the tail of the bytes of the files up
// to it, whichever newer ones are in; a file never stored (refused, failed)
// cannot be named, nor one older than the last named.
TEST(CallDictionary, RebuildsTheTailUpToTheFileNamed) {
  const Bytes a = Random(20000, 1), b = Random(10000, 2), c = Random(40000, 3), d = Random(100, 4);
  CallDictionary dict;
  Bytes out;
  EXPECT_FALSE(dict.Upto(0, out));
  dict.Add(1, a);
  dict.Add(3, b);  // file 2 was refused
  dict.Add(5, Bytes{});  // carried nothing: already held
  dict.Add(7, c);
  dict.Add(9, d);
  EXPECT_EQ(dict.Newest(), 9u);
  for (uint32_t missing : {2u, 5u, 8u}) EXPECT_FALSE(dict.Upto(missing, out)) << missing;
  ASSERT_TRUE(dict.Upto(1, out));
  EXPECT_EQ(out, a);
  ASSERT_TRUE(dict.Upto(3, out));
  EXPECT_EQ(out, LastOf(Concat({a, b}), kDictionarySize));
  ASSERT_TRUE(dict.Upto(9, out));
  EXPECT_EQ(out, LastOf(Concat({a, b, c, d}), kDictionarySize));
  for (uint32_t older : {3u, 7u}) EXPECT_FALSE(dict.Upto(older, out)) << older << " let go once a newer file was named";
  ASSERT_TRUE(dict.Upto(9, out)) << "named again";
  EXPECT_EQ(out, LastOf(Concat({a, b, c, d}), kDictionarySize));
}

// Files let go for their count never change a later file's dictionary: a
// pipelining sender may name a file many files behind the receiver's newest.
TEST(CallDictionary, AFileNamedFarBehindTheNewestKeepsItsDictionary) {
  CallDictionary dict;
  std::vector<Bytes> files;
  for (uint32_t i = 1; i <= 60; ++i) {
    files.push_back(Random(1500, i));
    dict.Add(i, files.back());
  }
  const uint32_t named = 60 - uint32_t(kMostDecided);
  Bytes out;
  ASSERT_TRUE(dict.Upto(named, out));
  Bytes upToNamed;
  for (uint32_t i = 0; i < named; ++i) upToNamed.insert(upToNamed.end(), files[i].begin(), files[i].end());
  EXPECT_EQ(out, LastOf(upToNamed, kDictionarySize));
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
