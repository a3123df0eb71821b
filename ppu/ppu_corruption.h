#pragma once
// Two analogue faults of the console. Switching rendering off in the middle of a line leaves
// the OAM row that the secondary-OAM index points at to be overwritten with row 0 once rendering
// is back on. Switching rendering off, or moving v out of palette space, while v points into the
// palette rewrites entries of the background palettes.
#include "base/types.h"
#include "ppu/ppu_state.h"

namespace tw {

// A $2001 write that turned rendering off waits for the next sprite step to take its capture.
inline bool oam_corruption_armed() { return ppu.oamc_disabled | ppu.oamc_disabled_now; }
// Remembers the row to overwrite and disarms.
void capture_oam_corruption(u8 index);
// Dot begin of a render line: the captured row is overwritten once rendering is on again.
void apply_oam_corruption();

// A $2006 copy into v: leaving palette space from a non-zero entry on a visible line triggers
// palette corruption.
void note_address_copy(u16 old_v);
// At pixel composition, with the 2-bit value of the pixel just composed.
void apply_palette_corruption(u8 pixel);

}  // namespace tw
