#pragma once
// The sprite half of the dot pipeline: secondary OAM and its address reset, the OAM buffer and
// latch, the sprite pattern fetches and the eight sprite output units.
#include "base/types.h"
#include "ppu/ppu_sprite_evaluation.h"
#include "ppu/ppu_state.h"

namespace tw {

// Sprite evaluation and fetches run: rendering as the fetches see it, or a PAL refresh line.
inline bool sprite_evaluation_active() { return ppu.eval_bg || ppu.eval_spr || is_pal_refresh_line(); }

inline u16 sprite_height() { return ppu.sprite16 ? 16 : 8; }

// Past the last entry the index wraps to 0 and secondary OAM counts as full; a full secondary
// OAM holds its index.
inline void advance_secondary_index() {
  if (ppu.oam2_full) return;
  if (++ppu.oam2_addr == 32) {
    ppu.oam2_addr = 0;
    ppu.oam2_full = 1;
  }
}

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

// Render lines: OAM corruption, the secondary-OAM clear, evaluation and the OAM side of the
// fetches.
void render_line_sprite_dot(u16 dot, bool prerender);
void refresh_line_sprite_dot(u16 dot);
// Dot-begin sprite work of the full path, after the countdown.
inline void sprite_dot_begin(bool visible, bool render_line) {
  if (render_line) {
    // Most of the line's dots only evaluate: straight there when no corruption is pending and the
    // dot neither starts evaluation nor arms the secondary-OAM reset.
    const u16 dot = ppu.dot;
    if (dot >= 66 && dot <= 254 && !ppu.oamc_pending)
      evaluate_sprites(!visible);
    else
      render_line_sprite_dot(dot, !visible);
  } else if (is_pal_refresh_line())
    refresh_line_sprite_dot(ppu.dot);
}
// The same for the idle path: OAM reads of dots 257-340 and the sprite-0 hand-over.
void sprite_idle_dot_begin();
// Dot-end: the OAM buffer takes this half's read.
inline void commit_oam_buffer() {
  if (sprite_evaluation_active() || rendering_enabled()) ppu.oam_buffer = ppu.oam_buffer_in;
}

// The memory side of dots 257-320 while fetching: the discarded nametable reads and the pattern
// fetches of the eight sprites of the next line.
void sprite_fetch();

}  // namespace tw
