#pragma once
// Pixel composition, the colour pipeline and the frame-buffer write.

#include "base/console.h"
#include "base/types.h"
#include "ppu/ppu.h"
#include "ppu/ppu_state.h"
#include "ppu/zapper_light.h"

namespace tw {

// Dots 1-256 of the visible lines: background and sprite pixels, sprite-0 hit and priority; the
// palette value chosen.
u8 composed_colour();
inline void compose_pixel() { ppu.color[0] = composed_colour(); }
// The eight pixels of a tile from dot `first` on when no sprite unit has pattern bits left: the
// background alone, its shifters moved on by the tile.
void compose_background_tile(u16 first, u8* colours);
// The idle path's pixel: the backdrop, or the palette entry v points to.
void compose_idle_pixel();
// PAL consoles wire the red and green emphasis lines the other way round.
constexpr u8 kPalEmphasis[8] = {0, 2, 1, 3, 4, 6, 5, 7};

inline u8 output_emphasis() { return region.region == kPal ? kPalEmphasis[ppu.emphasis & 7] : ppu.emphasis; }

// The frame buffer's code for a palette value leaving the pipeline.
inline u16 frame_pixel_code(u8 colour) {
  return u16(output_emphasis() << 6 | (ppu.greyscale ? colour & 0x30 : colour));
}

// Dots 4-259 of the visible lines.
inline void write_frame_pixel() {
  const u32 x = ppu.dot - 4u;
  const u16 code = frame_pixel_code(ppu.color[3]);
  frame_pixels[ppu.scanline * kFrameWidth + x] = code;
  if (zapper.port) zapper_see_pixel(x, ppu.scanline, code);
}
// Dot 1 of the visible lines.
void write_line_log();

// The palette value leaves the pipeline three dots after it was chosen; color[0] stays in place.
// Byte moves rather than one word shift: color[0] was just stored as a byte, and a wider load of it
// would stall the host waiting for that store.
inline void shift_colour_pipeline() {
  ppu.color[3] = ppu.color[2];
  ppu.color[2] = ppu.color[1];
  ppu.color[1] = ppu.color[0];
}

}  // namespace tw
