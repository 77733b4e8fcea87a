// The window's shape cut from the skin, in process: the background colour
// is the top-left pixel's, compared exactly; holes, runs reaching the last
// column, a one-colour skin and a one-pixel-wide skin; the shape is cut at
// the first paint only; the contact line stays on the skin's black face.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "app/win32/paint.h"
#include "app/win32/ui_state.h"

using namespace brenko;

namespace {

// 'A' is the background, 'a' a colour one step away from it, 'B' and 'C'
// other colours.
COLORREF ColourOf(char c) {
  switch (c) {
    case 'A': return RGB(255, 0, 255);
    case 'a': return RGB(255, 0, 254);
    case 'B': return RGB(10, 20, 30);
    default: return RGB(200, 200, 0);
  }
}

HBITMAP Fixture(const std::vector<std::string>& rows) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = LONG(rows[0].size());
  info.bmiHeader.biHeight = -LONG(rows.size());
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<DWORD*>(bits);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      COLORREF c = ColourOf(rows[y][x]);
      pixels[y * rows[y].size() + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  return bitmap;
}

class SkinShape : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterMainClass(GetModuleHandleA(nullptr)); }
  void SetUp() override {
    ASSERT_TRUE(CreateMainWindow(GetModuleHandleA(nullptr), false));
    ui.skinPending = true;
  }
  void TearDown() override {
    DestroyWindow(ui.mainWindow);
    for (HBITMAP b : made) DeleteObject(b);
    ui = UiState{};
  }

  // The first paint, as start-up sends it.
  void FirstPaint(HBITMAP skin) {
    made.push_back(skin);
    ui.skinBitmap = skin;
    SendMessageA(ui.mainWindow, WM_PAINT, 0, 0);
  }

  int ShapeType(HRGN into) { return GetWindowRgn(ui.mainWindow, into); }

  std::vector<HBITMAP> made;
};

TEST_F(SkinShape, EveryPixelNotOfTheBackgroundColourAndNoOther) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
  } cases[] = {
      {"holes and near colours", {"AAAAAAAA", "ABBBBBBA", "ABBABaBA", "AaAAACAA", "AAAAAAAA"}},
      {"runs reaching the last column", {"AAAAAABB", "ABBBBBBB", "AAAAAAAB", "BAAAAAAA"}},
      {"two pixels wide", {"AB", "BA", "BB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.skinPending = true;
    FirstPaint(Fixture(c.rows));
    EXPECT_FALSE(ui.skinPending);
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ShapeType(shape), ERROR);
    for (int y = 0; y < int(c.rows.size()) + 1; ++y)
      for (int x = 0; x < int(c.rows[0].size()) + 1; ++x) {
        bool skin = y < int(c.rows.size()) && x < int(c.rows[0].size()) && c.rows[y][x] != 'A';
        EXPECT_EQ(PtInRegion(shape, x, y) != FALSE, skin) << "pixel " << x << "," << y;
      }
    DeleteObject(shape);
  }
}

TEST_F(SkinShape, OneColourOrOnePixelWideLeavesNoWindowArea) {
  for (const std::vector<std::string>& rows :
       {std::vector<std::string>{"BBBB", "BBBB"}, std::vector<std::string>{"A", "B", "C"}}) {
    ui.skinPending = true;
    FirstPaint(Fixture(rows));
    HRGN shape = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(ShapeType(shape), NULLREGION) << rows[0];
    DeleteObject(shape);
  }
}

TEST_F(SkinShape, NoSkinKeepsTheRectangle) {
  ui.skinBitmap = nullptr;
  SendMessageA(ui.mainWindow, WM_PAINT, 0, 0);
  EXPECT_FALSE(ui.skinPending);
  HRGN shape = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(ShapeType(shape), ERROR);  // no region: the whole window
  DeleteObject(shape);
}

TEST_F(SkinShape, LaterPaintsDoNotCutAgain) {
  FirstPaint(Fixture({"AAA", "ABA", "AAA"}));
  FirstPaint(Fixture({"BBB", "BBB", "BBB"}));  // a different skin, not cut
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(ShapeType(shape), SIMPLEREGION);
  RECT box;
  GetRgnBox(shape, &box);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.top, 1);
  EXPECT_EQ(box.right, 2);
  EXPECT_EQ(box.bottom, 2);
  DeleteObject(shape);
}

// The skin the program ships, res/face.bmp.
HBITMAP ShippedSkin() {
  std::string path = std::string("Z:") + SOURCE_DIR + "/res/face.bmp";
  for (char& c : path)
    if (c == '/') c = '\\';
  return static_cast<HBITMAP>(
      LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

// Painted in the paint context's default font, the line's opaque black
// background covers only the black strip of the skin's display: no pixel
// of the bezel around it, of the body or of the inbox tray.
TEST_F(SkinShape, TheContactLineLiesOnTheSkinsBlackFace) {
  HBITMAP skin = ShippedSkin();
  ASSERT_NE(skin, nullptr);
  FirstPaint(skin);
  HDC window = GetDC(ui.mainWindow);
  RECT line = ContactLineRect(window);
  ReleaseDC(ui.mainWindow, window);
  ASSERT_GT(line.right - line.left, 100) << "the line is measured in the window's font";

  // The skin's top-left pixel lies on the window's top-left corner.
  RECT frame;
  GetWindowRect(ui.mainWindow, &frame);
  POINT client{0, 0};
  ClientToScreen(ui.mainWindow, &client);
  OffsetRect(&line, client.x - frame.left, client.y - frame.top);

  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(ShapeType(shape), COMPLEXREGION);
  HDC face = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(face, skin);
  int offFace = 0;
  for (int y = line.top; y < line.bottom; ++y)
    for (int x = line.left; x < line.right; ++x)
      if (!PtInRegion(shape, x, y) || GetPixel(face, x, y) != RGB(0, 0, 0)) ++offFace;
  SelectObject(face, old);
  DeleteDC(face);
  DeleteObject(shape);
  EXPECT_EQ(offFace, 0) << "the line covers skin pixels " << line.left << "," << line.top << " to "
                        << line.right << "," << line.bottom;
}

}  // namespace
