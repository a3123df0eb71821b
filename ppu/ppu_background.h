#pragma once
// Scroll counters, the background fetch cycle with its commits, and the background shifters.
#include <cstddef>
#include <cstring>

#include "base/types.h"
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
// The eight dots of a tile's fetches in one go, each value landing as at its dot's end; for a
// tile with nothing pending, whose commits only these fetches make.
void fetch_background_tile();
// Bits entering the four registers' low ends, by the attribute latch: 0 into the low pattern,
// 1 into the high pattern, the latch's bits into the attribute registers.
constexpr u64 kShiftEntering[4] = {1ull << 16, 1ull << 16 | 1ull << 32, 1ull << 16 | 1ull << 48,
                                   1ull << 16 | 1ull << 32 | 1ull << 48};

// Dot-end: shift the pattern and attribute registers, then apply the fetched values. The four
// 16-bit registers sit side by side and shift as one word.
inline u64 background_registers() {
  u64 word;
  std::memcpy(&word, reinterpret_cast<const u8*>(&ppu) + offsetof(PpuState, bg_lo), 8);
  return word;
}
inline void store_background_registers(u64 word) {
  std::memcpy(reinterpret_cast<u8*>(&ppu) + offsetof(PpuState, bg_lo), &word, 8);
}
inline u64 shifted_background(u64 word) {
  return ((word << 1) & ~0x0001000100010001ull) | kShiftEntering[ppu.attr_latch & 3];
}
inline void shift_background_registers() { store_background_registers(shifted_background(background_registers())); }
inline void shift_background_while_rendering() {
  if ((dot_work(ppu.dot) & kDotShift) && is_render_line()) shift_background_registers();
}
inline void shift_background() {
  if (rendering_enabled()) shift_background_while_rendering();
}

void apply_fetched_values();
inline void commit_fetches() {
  if (ppu.commit) apply_fetched_values();
}

}  // namespace tw
