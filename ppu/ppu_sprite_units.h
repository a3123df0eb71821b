#pragma once
// The eight sprite output units: X down-counters and pattern shift registers, run every dot of a
// line's pixels. Each register array is handled as one 64-bit word, unit i in byte i, so that a
// dot costs a few word operations whatever the number of sprites on the line.
#include <bit>
#include <cstring>

#include "base/types.h"
#include "ppu/ppu_state.h"

namespace tw {

namespace sprite_units {

constexpr u64 kLowBits = 0x0101010101010101ull;
constexpr u64 kHighBits = 0x8080808080808080ull;

inline u64 load(const u8 (&bytes)[8]) {
  u64 word;
  std::memcpy(&word, bytes, 8);
  return word;
}

inline void store(u8 (&bytes)[8], u64 word) { std::memcpy(bytes, &word, 8); }

// Bit 7 set in every byte that is non-zero.
inline u64 nonzero_bytes(u64 word) { return (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits; }

// Counters still running hold their unit back; during the skipped dot none does.
inline u64 waiting(u64 counters) { return ppu.skipped_dot ? 0 : nonzero_bytes(counters); }

}  // namespace sprite_units

// Dots 1-256: counters run down, then the patterns shift out while rendering is enabled.
inline void advance_sprite_units() {
  using namespace sprite_units;
  const u64 counters = load(ppu.spr_x);
  const u64 low = load(ppu.spr_lo);
  const u64 high = load(ppu.spr_hi);
  if (!(counters | low | high)) return;
  const u64 held = waiting(counters);
  if (held) store(ppu.spr_x, counters - (held >> 7));
  if (!rendering_enabled() || !(low | high)) return;
  const u64 shifting = ((~held & kHighBits) >> 7) * 0xFF;
  const u64 shifted = ~kLowBits & shifting;
  store(ppu.spr_lo, (low & ~shifting) | ((low << 1) & shifted));
  store(ppu.spr_hi, (high & ~shifting) | ((high << 1) & shifted));
}

// No unit has pattern bits left to show until the next sprite fetches.
inline bool sprite_patterns_spent() {
  using namespace sprite_units;
  return !(load(ppu.spr_lo) | load(ppu.spr_hi));
}

// Eight dots of spent patterns: only the counters run down.
inline void count_down_sprite_units_by_tile() {
  for (u8& counter : ppu.spr_x) counter = counter > 8 ? u8(counter - 8) : 0;
}

// The idle path only runs the counters.
inline void count_down_sprite_units() {
  using namespace sprite_units;
  const u64 counters = load(ppu.spr_x);
  if (counters) store(ppu.spr_x, counters - (nonzero_bytes(counters) >> 7));
}

struct SpritePixel {
  u8 unit;       // 0..7
  u8 pixel;      // 1..3
  u8 attribute;  // palette bits 0-1, priority bit 5
};

// The first unit whose counter has run out (any unit during the skipped dot) and whose next
// pattern bits are non-zero.
inline bool sprite_pixel(SpritePixel& out) {
  using namespace sprite_units;
  const u64 low = load(ppu.spr_lo);
  const u64 high = load(ppu.spr_hi);
  const u64 opaque = (low | high) & kHighBits;
  if (!opaque) return false;
  const u64 ready = opaque & ~waiting(load(ppu.spr_x));
  if (!ready) return false;
  const u32 bit = u32(std::countr_zero(ready));
  const u8 unit = u8(bit >> 3);
  out = {unit, u8((high >> bit & 1) << 1 | (low >> bit & 1)), ppu.spr_attr[unit]};
  return true;
}

}  // namespace tw
