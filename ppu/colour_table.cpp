/*
 * Builds a 512-entry ARGB table once by modelling the composite signal of every palette value
 * under every emphasis setting, then maps frame-buffer codes through it. frame_rgb converts the
 * whole frame into one static buffer, which each call overwrites. Until colour_table_build has
 * run, the table is still zero.
 */
#include "ppu/colour_table.h"

#include <cmath>

#include "ppu/ppu_state.h"

namespace tw {

namespace {

u32 colour_table[512];
bool colour_table_ready = false;
u32 rgb_frame[kFrameWidth * kFrameHeight];

constexpr double kLowLevel[4] = {0.35, 0.518, 0.962, 1.55};
constexpr double kHighLevel[4] = {1.094, 1.506, 1.962, 1.962};
constexpr double kBlack = 0.518;
constexpr double kWhite = 1.962;
constexpr double kEmphasisFactor = 0.746;

u32 component(double x) {
  if (x <= 0) return 0;
  if (x >= 1) return 255;
  return u32(x * 255 + 0.5);
}

// One colour: the signal sampled over twelve phases of the colour carrier, decoded to YUV and RGB.
u32 composite_colour(u32 index) {
  // The low four bits select the hue, bits 4-5 the level pair and bits 6-8 the emphasis: code 0x41
  // gives hue 1, luma 0 and emphasis 1.
  const u32 hue = index & 15, luma = (index >> 4) & 3, emphasis = index >> 6;
  double low = kLowLevel[luma], high = kHighLevel[luma];
  // Hue 0 stays at the high level and hue 13 at the low level, so neither carries colour; hues 14
  // and 15 sit at black.
  if (hue == 0) low = high;
  if (hue == 13) high = low;
  if (hue >= 14) low = high = kBlack;
  double y = 0, u = 0, v = 0;
  for (int j = 0; j < 12; ++j) {
    double level = (hue + j) % 12 < 6 ? high : low;
    const bool darkened =
        ((emphasis & 1) && j % 12 < 6) || ((emphasis & 2) && (j + 4) % 12 < 6) || ((emphasis & 4) && (j + 8) % 12 < 6);
    if (darkened) level *= kEmphasisFactor;
    const double normalised = (level - kBlack) / (kWhite - kBlack);
    const double theta = (j - 0.5) * M_PI / 6;
    y += normalised;
    u += normalised * std::cos(theta);
    v -= normalised * std::sin(theta);
  }
  // Luma is the mean over the twelve samples; the chroma sums are divided by half the count, which
  // demodulates the carrier to its amplitude.
  y /= 12;
  u /= 6;
  v /= 6;
  const u32 r = component(y + 1.14 * v);
  const u32 g = component(y - 0.395 * u - 0.581 * v);
  const u32 b = component(y + 2.032 * u);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

void colour_table_build() {
  if (colour_table_ready) return;
  for (u32 i = 0; i < 512; ++i) colour_table[i] = composite_colour(i);
  colour_table_ready = true;
}

u32 colour_of(u16 code) { return colour_table[code & 0x1FF]; }

const u32* frame_rgb() {
  // Every pixel is converted again on each call; the returned pointer is always the same static
  // array.
  for (u32 i = 0; i < kFrameWidth * kFrameHeight; ++i) rgb_frame[i] = colour_of(frame_pixels[i]);
  return rgb_frame;
}

}  // namespace tw
