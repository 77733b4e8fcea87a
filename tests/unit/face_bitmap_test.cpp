// The skin res/face.bmp against the window it shapes: the window is cut to
// every pixel that differs from the top-left one, and the bitmap is drawn
// with its corner on the window's corner, so the client area (with the
// buttons, the status panel and the contact line) begins at pixel (3, 22).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

constexpr int kWidth = 430, kHeight = 270;
constexpr int kClientX = 3, kClientY = 22;

struct Picture {
  int width = 0, height = 0, bits = 0, compression = -1;
  std::vector<uint32_t> rgb;  // top-down rows
  uint32_t At(int x, int y) const { return rgb[size_t(y) * width + x]; }
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

// Reads an uncompressed bottom-up 24-bit bitmap; anything else is left empty.
Picture ReadBitmap(const std::string& path) {
  const std::string whole = ReadWholeFile(path);
  const std::vector<uint8_t> b(whole.begin(), whole.end());
  Picture p;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
  p.width = int32_t(Le(b, 18, 4));
  p.height = int32_t(Le(b, 22, 4));
  p.bits = int(Le(b, 28, 2));
  p.compression = int(Le(b, 30, 4));
  size_t data = Le(b, 10, 4);
  size_t stride = (size_t(p.width) * 3 + 3) / 4 * 4;
  if (p.bits != 24 || p.compression != 0 || p.width <= 0 || p.height <= 0 ||
      data + stride * p.height > b.size())
    return p;
  for (int y = 0; y < p.height; ++y) {
    size_t row = data + stride * size_t(p.height - 1 - y);
    for (int x = 0; x < p.width; ++x) p.rgb.push_back(Le(b, row + 3 * size_t(x), 3));
  }
  return p;
}

class FaceBitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    face = ReadBitmap(std::string(SOURCE_DIR) + "/res/face.bmp");
    ASSERT_EQ(face.width, kWidth);
    ASSERT_EQ(face.height, kHeight);
    ASSERT_EQ(face.rgb.size(), size_t(kWidth) * kHeight);
    cut = face.At(0, 0);
  }
  bool Kept(int x, int y) const { return face.At(x, y) != cut; }

  Picture face;
  uint32_t cut = 0;
};

TEST_F(FaceBitmap, NothingIsKeptUnderTheFrameOrTheCaption) {
  // The bitmap is not painted there: a kept pixel would show a scrap of the
  // system's caption or frame.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool nonClient = x < kClientX || x >= kWidth - kClientX || y < kClientY ||
                       y >= kHeight - kClientX;
      if (nonClient) {
        ASSERT_FALSE(Kept(x, y)) << x << "," << y;
      }
    }
}

TEST_F(FaceBitmap, TheControlsLieOnThePicture) {
  struct Area {
    const char* what;
    int left, top, width, height;  // client pixels
  };
  const Area areas[] = {
      {"About button", 220, 200, 65, 20},
      {"Settings button", 290, 200, 60, 20},
      {"Hide button", 355, 200, 45, 20},
      {"status panel", 55, 25, 235, 100},
      {"contact line", 110, 125, 290, 16},
  };
  for (const Area& a : areas)
    for (int y = a.top; y < a.top + a.height; ++y)
      for (int x = a.left; x < a.left + a.width; ++x)
        ASSERT_TRUE(Kept(x + kClientX, y + kClientY)) << a.what << " at client " << x << "," << y;
}

TEST_F(FaceBitmap, TheShapeHasNoHoles) {
  // Every cut-away pixel must be reachable from the border: a stray pixel
  // of the background colour inside the picture would punch a hole.
  std::vector<bool> seen(face.rgb.size(), false);
  std::vector<std::pair<int, int>> todo;
  auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    size_t i = size_t(y) * kWidth + x;
    if (seen[i] || Kept(x, y)) return;
    seen[i] = true;
    todo.push_back({x, y});
  };
  for (int x = 0; x < kWidth; ++x) visit(x, 0), visit(x, kHeight - 1);
  for (int y = 0; y < kHeight; ++y) visit(0, y), visit(kWidth - 1, y);
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
  }
  int kept = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (Kept(x, y)) ++kept;
      else ASSERT_TRUE(seen[size_t(y) * kWidth + x]) << "hole at " << x << "," << y;
    }
  EXPECT_GT(kept, kWidth * kHeight / 2);  // a real picture, not a sliver
}

}  // namespace
