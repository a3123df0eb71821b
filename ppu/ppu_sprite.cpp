#include "ppu/ppu_sprite.h"

#include <cstring>


namespace tw {

namespace {

bool units_hold_data() {
  u64 patterns = 0;
  u64 counters = 0;
  std::memcpy(&patterns, ppu.spr_lo, 8);
  u64 high = 0;
  std::memcpy(&high, ppu.spr_hi, 8);
  std::memcpy(&counters, ppu.spr_x, 8);
  return (patterns | high | counters) != 0;
}

bool units_hold_patterns() {
  u64 low = 0;
  u64 high = 0;
  std::memcpy(&low, ppu.spr_lo, 8);
  std::memcpy(&high, ppu.spr_hi, 8);
  return (low | high) != 0;
}

void read_oam_outside_evaluation() { ppu.oam_buffer_in = oam[ppu.oam_addr]; }

// Dots 257-340 of a render line.
void sprite_fetch_dots(bool evaluating) {
  const u16 dot = ppu.dot;
  if (dot <= 320) {
    ppu.cur_has_s0 = ppu.next_has_s0;
    if (evaluating) {
      ppu.oam_addr = 0;
      ppu.oam_buffer_in = ppu.oam2[ppu.oam2_addr];
    } else {
      read_oam_outside_evaluation();
    }
    return;
  }
  if (rendering_enabled()) {
    ppu.oam_buffer_in = ppu.oam2[ppu.oam2_addr];
    return;
  }
  read_oam_outside_evaluation();
  if (dot == 339) std::memset(ppu.spr_x, 0, sizeof ppu.spr_x);
}

}  // namespace

bool sprite_evaluation_active() { return ppu.eval_bg || ppu.eval_spr || is_pal_refresh_line(); }

void sprite_dot_begin() {
  if (!is_render_line() || ppu.dot < 257) return;
  sprite_fetch_dots(sprite_evaluation_active());
}

void sprite_idle_dot_begin() {
  if (!is_render_line() || ppu.dot < 257) return;
  sprite_fetch_dots(false);
}

void commit_oam_buffer() {
  if (sprite_evaluation_active() || rendering_enabled()) ppu.oam_buffer = ppu.oam_buffer_in;
}

void advance_sprite_units() {
  if (!units_hold_data()) return;
  const bool shifting = rendering_enabled();
  for (u32 i = 0; i < 8; ++i) {
    if (ppu.spr_x[i] && !ppu.skipped_dot) {
      --ppu.spr_x[i];
    } else if (shifting) {
      ppu.spr_lo[i] = u8(ppu.spr_lo[i] << 1);
      ppu.spr_hi[i] = u8(ppu.spr_hi[i] << 1);
    }
  }
}

void count_down_sprite_units() {
  u64 counters = 0;
  std::memcpy(&counters, ppu.spr_x, 8);
  if (!counters) return;
  for (u8& counter : ppu.spr_x)
    if (counter) --counter;
}

bool sprite_pixel(SpritePixel& out) {
  if (!units_hold_patterns()) return false;
  for (u8 i = 0; i < 8; ++i) {
    if (ppu.spr_x[i] && !ppu.skipped_dot) continue;
    const u8 pixel = u8((ppu.spr_hi[i] >> 7) << 1 | ppu.spr_lo[i] >> 7);
    if (!pixel) continue;
    out = {i, pixel, ppu.spr_attr[i]};
    return true;
  }
  return false;
}

}  // namespace tw
