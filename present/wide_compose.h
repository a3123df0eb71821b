#pragma once
// Wide pictures that show the game's world beside the console's picture: each line's extra pixels
// come from the nametables and pattern windows the line was drawn from, at the line's scroll.
// Where nothing trustworthy is known the bars stay; the console's own 256 pixels are never touched.
#include "base/types.h"

namespace tw {

// At each emulated frame's end while composing: takes the frame's nametable writes, so that the
// columns the game is rewriting are known, and the scroll of every line for the next frame.
void observe_composed_frame();
// Fills the picture's sides, `x0` pixels wide each, of rows `width` words long whose console part
// is already in place.
void compose_sides(u32* picture, int width, int x0);

}  // namespace tw
