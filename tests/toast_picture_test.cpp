// The toast drawn into a picture for captures made without a window.
#include <gtest/gtest.h>

#include <vector>

#include "present/toast_picture.h"

namespace tw::test {
namespace {

constexpr u32 kAccent = 0xFFFFD25A;
constexpr u32 kGrey = 0xFF808080;

struct Canvas {
  int width, height;
  std::vector<u32> pixels;
  Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), kGrey) {}
  u32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

TEST(ToastPicture, BoxOfOneLine) {
  Canvas canvas(256, 240);
  draw_toast_into_picture(canvas.pixels.data(), 256, 240, "", "ABCDEFGHIJKLMNOPQRST");
  // 4 x 20 + 7 = 87 wide, from x 84; rules at rows 6 and 18, darkened rows between.
  EXPECT_EQ(canvas.at(83, 6), kGrey);
  EXPECT_EQ(canvas.at(84, 6), kAccent);
  EXPECT_EQ(canvas.at(170, 18), kAccent);
  EXPECT_EQ(canvas.at(171, 18), kGrey);
  EXPECT_EQ(canvas.at(84, 19), kGrey);
  // (9 x 0x80 + 76 x 0x18) / 85 = 35; blue (9 x 0x80 + 76 x 0x20) / 85 = 42.
  EXPECT_EQ(canvas.at(85, 7), 0xFF23232Au);
  // "A" (rows 2,5,7,5,5) at x 88, y 10 in the body colour: the top row has only its middle dot.
  EXPECT_EQ(canvas.at(89, 10), 0xFFE6E6E6u);
  EXPECT_NE(canvas.at(88, 10), 0xFFE6E6E6u);
  EXPECT_EQ(canvas.at(88, 12), 0xFFE6E6E6u);
}

TEST(ToastPicture, TitleLinesAndLimits) {
  Canvas canvas(256, 240);
  draw_toast_into_picture(canvas.pixels.data(), 256, 240, "t", "1\n2\n3\n4\n5\n6\n7\n8\n9");
  // Eight lines at most: the bottom rule lies at 8 x 8 + 10; the title is drawn in the accent colour.
  EXPECT_EQ(canvas.at(canvas.width / 2, 74), kAccent);
  EXPECT_NE(canvas.at(canvas.width / 2, 82), kAccent);
  const int left = (256 - 11) / 2;
  EXPECT_EQ(canvas.at(left + 4 + 1, 10), kAccent);  // "T": a full top row
  // Nothing to show draws nothing; a line wider than the picture stays inside it.
  Canvas empty(64, 20);
  draw_toast_into_picture(empty.pixels.data(), 64, 20, "", "");
  EXPECT_EQ(empty.pixels, std::vector<u32>(64 * 20, kGrey));
  draw_toast_into_picture(empty.pixels.data(), 64, 20, "A LONG TITLE THAT DOES NOT FIT", "AND A BODY");
  EXPECT_EQ(empty.at(1, 6), kGrey);
  EXPECT_EQ(empty.at(2, 6), kAccent);
}

}  // namespace
}  // namespace tw::test
