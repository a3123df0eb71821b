#pragma once
// Colours of frame-buffer codes, from a model of the console's composite video signal.
#include "base/types.h"

namespace tw {

// Builds the 512-entry table once; later calls do nothing.
void colour_table_build();
// ARGB ($FF alpha) of a frame-buffer code: emphasis << 6 | palette value.
u32 colour_of(u16 code);
// The whole frame buffer through the colour table: 256 x 240 pixels, line 0 first.
const u32* frame_rgb();

}  // namespace tw
