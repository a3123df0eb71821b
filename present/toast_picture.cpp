/*
 * Draws a notice into an existing ARGB picture. The title and body become at most eight lines, and
 * a box centred near the top is darkened in place with an accent rule on its top and bottom rows.
 * Each line's characters come from a three-by-five bitmap font, four pixels apart, with lines
 * eight pixels apart and the first at y 10.
 */
#include "present/toast_picture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace tw {

namespace {

constexpr size_t kMaxLines = 8;
constexpr size_t kMaxLineLength = 95;
constexpr int kGlyphAdvance = 4;
constexpr u32 kAccent = 0xFFFFD25A;
constexpr u32 kBodyColour = 0xFFE6E6E6;

constexpr char kGlyphChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.:/()=+!?,'";
// Five rows per glyph, top first; bit 2 is the left column, bit 0 the right.
constexpr u8 kGlyphRows[][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}, {2, 5, 7, 5, 5}, {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3}, {6, 5, 5, 5, 6}, {7, 4, 6, 4, 7}, {7, 4, 6, 4, 4}, {3, 4, 5, 5, 3}, {5, 5, 7, 5, 5},
    {7, 2, 2, 2, 7}, {1, 1, 1, 5, 2}, {5, 5, 6, 5, 5}, {4, 4, 4, 4, 7}, {5, 7, 7, 5, 5}, {6, 5, 5, 5, 5},
    {2, 5, 5, 5, 2}, {6, 5, 6, 4, 4}, {2, 5, 5, 6, 3}, {6, 5, 6, 5, 5}, {3, 4, 2, 1, 6}, {7, 2, 2, 2, 2},
    {5, 5, 5, 5, 7}, {5, 5, 5, 5, 2}, {5, 5, 7, 7, 5}, {5, 5, 2, 5, 5}, {5, 5, 2, 2, 2}, {7, 1, 2, 4, 7},
    {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {0, 2, 0, 2, 0}, {1, 1, 2, 4, 4}, {1, 2, 2, 2, 1}, {4, 2, 2, 2, 4},
    {0, 7, 0, 7, 0}, {0, 2, 7, 2, 0}, {2, 2, 2, 0, 2}, {7, 1, 3, 0, 2}, {0, 0, 0, 2, 4}, {2, 2, 0, 0, 0},
};
// Keeps one glyph entry per character of kGlyphChars, so every index that strchr finds in
// draw_glyph has rows.
static_assert(sizeof kGlyphRows / sizeof kGlyphRows[0] == sizeof kGlyphChars - 1);

std::vector<std::string> toast_lines(const char* title, const char* body) {
  std::vector<std::string> lines;
  if (title && *title) lines.emplace_back(title);
  // Collects up to nine lines before the cut below trims them to eight. A body ending in a line
  // feed adds no empty line, but two line feeds in a row do.
  for (const char* p = body ? body : ""; *p && lines.size() <= kMaxLines;) {
    const char* end = std::strchr(p, '\n');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    lines.emplace_back(p, length);
    p += length + (end ? 1 : 0);
  }
  if (lines.size() > kMaxLines) lines.resize(kMaxLines);
  for (std::string& line : lines)
    if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  return lines;
}

u32 darkened(u32 pixel) {
  // Each channel becomes (9 * old + 76 * k) / 85, mostly the constant: a full channel with k 0x18
  // gives (2295 + 1824) / 85 = 48.
  const auto channel = [&](int shift, u32 k) { return ((9 * ((pixel >> shift) & 0xFF) + 76 * k) / 85) << shift; };
  return 0xFF000000 | channel(16, 0x18) | channel(8, 0x18) | channel(0, 0x20);
}

struct Canvas {
  u32* pixels;
  int width, height;
  void put(int x, int y, u32 colour) const {
    if (x >= 0 && x < width && y >= 0 && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
};

void draw_glyph(const Canvas& canvas, int x, int y, char c, u32 colour) {
  const char* found = std::strchr(kGlyphChars, std::toupper(static_cast<unsigned char>(c)));
  // strchr also matches the terminating nul, which would index one past the glyph table, hence the
  // separate check.
  if (c == '\0' || !found) return;
  const u8* rows = kGlyphRows[found - kGlyphChars];
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 3; ++column)
      if (rows[row] & (4 >> column)) canvas.put(x + column, y + row, colour);
}

}  // namespace

void draw_toast_into_picture(u32* pixels, int width, int height, const char* title, const char* body) {
  const std::vector<std::string> lines = toast_lines(title, body);
  if (lines.empty() || width < 5 || height < 1) return;
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  // Four pixels a character plus margins, capped at width - 4 so that left is at least 2 and the
  // fill loop below, which writes without Canvas's bounds check, stays inside each row; ten
  // characters give 47.
  const int box_width = std::min(width - 4, kGlyphAdvance * int(longest) + 7);
  const int left = (width - box_width) / 2;
  const int top = 6, bottom = 8 * int(lines.size()) + 10;
  const Canvas canvas{pixels, width, height};
  for (int y = top; y <= bottom && y < height; ++y)
    for (int x = left; x < left + box_width; ++x) {
      u32& pixel = pixels[size_t(y) * size_t(width) + size_t(x)];
      pixel = (y == top || y == bottom) ? kAccent : darkened(pixel);
    }
  const bool has_title = title && *title;
  for (size_t n = 0; n < lines.size(); ++n) {
    // Only a non-empty title takes the accent; without one the first body line is drawn in the
    // body colour.
    const u32 colour = n == 0 && has_title ? kAccent : kBodyColour;
    for (size_t i = 0; i < lines[n].size(); ++i)
      draw_glyph(canvas, left + 4 + kGlyphAdvance * int(i), 8 * int(n) + 10, lines[n][i], colour);
  }
}

}  // namespace tw
