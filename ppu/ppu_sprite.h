#pragma once
// The sprite half of the dot pipeline: secondary OAM and its address reset, the OAM buffer and
// latch, and the eight sprite output units.
#include "core/types.h"
#include "ppu/ppu_state.h"

namespace tw {

// Sprite evaluation and fetches run: rendering as the fetches see it, or a PAL refresh line.
bool sprite_evaluation_active();

// The half-step countdown whose expiry at a dot end clears the secondary-OAM address.
inline void secondary_oam_countdown_begin() {
  if (ppu.oam2_reset) --ppu.oam2_reset;
}
inline void secondary_oam_countdown_end() {
  if (ppu.oam2_reset && --ppu.oam2_reset == 0) {
    ppu.oam2_addr = 0;
    ppu.oam2_full = 0;
  }
}

// Dot-begin sprite work of the full path, after the countdown.
void sprite_dot_begin();
// The same for the idle path: OAM reads of dots 257-340 and the sprite-0 hand-over.
void sprite_idle_dot_begin();
// Dot-end: the OAM buffer takes this half's read.
void commit_oam_buffer();

// Dots 1-256: counters run down, then the patterns shift out.
void advance_sprite_units();
// The idle path only runs the counters.
void count_down_sprite_units();

struct SpritePixel {
  u8 unit;       // 0..7
  u8 pixel;      // 1..3
  u8 attribute;  // palette bits 0-1, priority bit 5
};
// The first unit whose counter has run out (any unit during the skipped dot) and whose next
// pattern bits are non-zero.
bool sprite_pixel(SpritePixel& out);

}  // namespace tw
