// The extended frame stream: every good frame is found, whatever damage,
// loss or noise comes between them, and however the stream is cut into
// reads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/ext/ext_frames.h"

using namespace brenko;

namespace {

using Bytes = std::vector<uint8_t>;

ExtFrame Frame(uint32_t seq, size_t n) {
  ExtFrame f{ExtType::Data, 0, seq, Bytes(n)};
  for (size_t i = 0; i < n; ++i) f.data[i] = uint8_t(seq * 7 + i);
  return f;
}

// The sequence numbers of the frames found, feeding `stream` in pieces of `piece`.
std::vector<uint32_t> Scan(const Bytes& stream, size_t piece) {
  ExtScanner s;
  std::vector<uint32_t> seen;
  ExtFrame f;
  for (size_t at = 0; at < stream.size(); at += piece) {
    s.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    // The line goes quiet after the last piece.
    bool quiet = at + piece >= stream.size();
    do {
      while (s.Next(f)) {
        EXPECT_EQ(f.data, Frame(f.seq, f.data.size()).data) << "frame " << f.seq;
        seen.push_back(f.seq);
      }
    } while (quiet && s.DropCutFrame());
  }
  return seen;
}

TEST(ExtFrames, FramesAreFoundPastDamageLossAndNoise) {
  struct Case {
    const char* what;
    std::function<void(std::vector<Bytes>&)> spoil;  // on frames 1..4 as encoded
    std::vector<uint32_t> found;
  } cases[] = {
      {"clean", [](auto&) {}, {1, 2, 3, 4}},
      {"a byte of a body damaged", [](auto& f) { f[1][100] ^= 0x20; }, {1, 3, 4}},
      {"the length damaged", [](auto& f) { f[1][5] ^= 0x01; }, {1, 3, 4}},
      {"the sync damaged", [](auto& f) { f[1][0] ^= 0x01; }, {1, 3, 4}},
      {"a frame cut short", [](auto& f) { f[1].resize(300); }, {1, 3, 4}},
      {"a frame's header alone", [](auto& f) { f[1].resize(12); }, {1, 3, 4}},
      {"noise with sync bytes before a frame",
       [](auto& f) { f[2].insert(f[2].begin(), {0xB7, 0x5E, 0xB7, 0x00, 'N', 'O', ' ', 0xB7}); }, {1, 2, 3, 4}},
      {"the modem's text after the last", [](auto& f) {
         const char t[] = "\r\nNO CARRIER\r\n";
         f[3].insert(f[3].end(), t, t + sizeof t - 1);
       }, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    std::vector<Bytes> frames;
    for (uint32_t seq = 1; seq <= 4; ++seq) frames.push_back(EncodeExtFrame(Frame(seq, seq == 2 ? 1000 : 50 * seq)));
    c.spoil(frames);
    Bytes stream;
    for (const auto& f : frames) stream.insert(stream.end(), f.begin(), f.end());
    for (size_t piece : {size_t(1), size_t(7), size_t(4096)})
      EXPECT_EQ(Scan(stream, piece), c.found) << c.what << ", read in pieces of " << piece;
  }
}

// A file may hold frames of its own: while more of the line comes, the
// frame that carries them is waited for whole.
TEST(ExtFrames, AFrameInsideAFramesDataIsNotTakenWhileTheLineRuns) {
  Bytes inner = EncodeExtFrame(Frame(77, 20));
  ExtFrame outer{ExtType::Data, 0, 5, Bytes(600, 0x33)};
  std::copy(inner.begin(), inner.end(), outer.data.begin() + 100);
  Bytes stream = EncodeExtFrame(outer);
  ExtScanner s;
  ExtFrame f;
  s.Feed(stream.data(), 300);
  EXPECT_FALSE(s.Next(f));
  s.Feed(stream.data() + 300, stream.size() - 300);
  ASSERT_TRUE(s.Next(f));
  EXPECT_EQ(f.seq, 5u);
  EXPECT_EQ(f.data, outer.data);
}

TEST(ExtFrames, EmptyAndLargestFramesRoundTrip) {
  Bytes stream = EncodeExtFrame(Frame(9, 0));
  Bytes big = EncodeExtFrame(Frame(10, kExtMaxData));
  stream.insert(stream.end(), big.begin(), big.end());
  EXPECT_EQ(stream.size(), 2 * kExtOverhead + kExtMaxData);
  EXPECT_EQ(Scan(stream, 333), (std::vector<uint32_t>{9, 10}));
}

}  // namespace
