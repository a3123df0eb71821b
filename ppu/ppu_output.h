#pragma once
// Pixel composition, the colour pipeline and the frame-buffer write.
#include "core/types.h"
#include "ppu/ppu_state.h"

namespace tw {

// Dots 1-256 of the visible lines: background and sprite pixels, sprite-0 hit and priority.
void compose_pixel();
// The idle path's pixel: the backdrop, or the palette entry v points to.
void compose_idle_pixel();
// Dots 4-259 of the visible lines.
void write_frame_pixel();
// Dot 1 of the visible lines.
void write_line_log();

// The palette value leaves the pipeline three dots after it was chosen.
inline void shift_colour_pipeline() {
  ppu.color[3] = ppu.color[2];
  ppu.color[2] = ppu.color[1];
  ppu.color[1] = ppu.color[0];
}

}  // namespace tw
