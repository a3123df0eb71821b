#pragma once
// Scroll counters, the background fetch cycle with its commits, and the background shifters.
#include "core/types.h"
#include "ppu/ppu_state.h"

namespace tw {

inline u16 nametable_fetch_address() { return u16(0x2000 | (ppu.v & 0x0FFF)); }
// The read half of a nametable fetch takes its low address byte from the octal latch.
inline u16 nametable_read_address() { return u16(0x2000 | (ppu.v & 0x0F00) | ppu.octal_latch); }

// Fine Y, then coarse Y with the nametable flip at row 29; a $2006 copy landing in the same dot
// leaves the AND of the old and the new address instead.
void vertical_increment();
void horizontal_copy();
void vertical_copy();

// Dot-begin fetch work of the current dot outside the sprite fetches (background cycle and idle
// fetches).
void background_fetch();
// Dot-end: shift the pattern and attribute registers, then apply the fetched values.
void shift_background();
void apply_fetched_values();
inline void commit_fetches() {
  if (ppu.commit) apply_fetched_values();
}

}  // namespace tw
