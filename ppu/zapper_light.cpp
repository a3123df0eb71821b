#include "ppu/zapper_light.h"

#include <cstdlib>

#include "base/console.h"
#include "ppu/colour_table.h"

namespace tw {

namespace {

// The sensor sees a small spot around the aim, and only what is brighter than a mid grey: the spot's
// size and the threshold are tuning choices, as real guns and televisions differ.
constexpr int kAimReach = 4;
constexpr u32 kBrightnessThreshold = 21759;  // of 77 R + 150 G + 29 B

u32 brightness(u32 rgb) {
  const u32 r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return 77 * r + 150 * g + 29 * b;
}

}  // namespace

void zapper_see_pixel(u32 x, u32 y, u16 code) {
  if (zapper.x < 0 || zapper.y < 0) return;
  if (std::abs(int(x) - zapper.x) > kAimReach || std::abs(int(y) - zapper.y) > kAimReach) return;
  if (brightness(colour_of(code)) > kBrightnessThreshold) zapper.light_until = zapper.dot_clock + kZapperLightDots;
}

}  // namespace tw
