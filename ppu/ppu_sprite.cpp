#include "ppu/ppu_sprite.h"

#include <cstring>

#include "ppu/ppu_background.h"
#include "ppu/ppu_bus.h"
#include "ppu/ppu_corruption.h"
#include "ppu/ppu_sprite_evaluation.h"

namespace tw {

namespace {

constexpr u8 reverse_bits(u8 b) {
  u8 r = 0;
  for (u32 i = 0; i < 8; ++i) r = u8(r | ((b >> i) & 1) << (7 - i));
  return r;
}

struct ReversedBytes {
  u8 table[256];
  constexpr ReversedBytes() : table() {
    for (u32 i = 0; i < 256; ++i) table[i] = reverse_bits(u8(i));
  }
};
constexpr ReversedBytes kReversed;

void read_oam_outside_evaluation() { ppu.oam_buffer_in = oam[ppu.oam_addr]; }

// Dots 257-320: OAM is parked at address 0 while the fetches walk secondary OAM.
void fetch_dot_oam() {
  ppu.cur_has_s0 = ppu.next_has_s0;
  if (oam_corruption_armed()) capture_oam_corruption(ppu.oam2_addr);
  if (sprite_evaluation_active()) {
    ppu.oam_addr = 0;
    ppu.oam_buffer_in = ppu.oam2[ppu.oam2_addr];
  } else {
    read_oam_outside_evaluation();
  }
}

// Dots 321-340. With rendering off the units' counters are dropped at dot 339.
void late_dot_oam() {
  if (oam_corruption_armed()) capture_oam_corruption(ppu.oam2_addr);
  if (rendering_enabled()) {
    ppu.oam_buffer_in = ppu.oam2[ppu.oam2_addr];
    return;
  }
  read_oam_outside_evaluation();
  if (ppu.dot == 339) std::memset(ppu.spr_x, 0, sizeof ppu.spr_x);
}

// Rows past the sprite's height (empty slots have Y = $FF) load a transparent pattern.
u8 sprite_plane(u8 fetched) {
  if (ppu.sprite_row >= sprite_height()) return 0;
  return ppu.load_attr & 0x40 ? kReversed.table[fetched] : fetched;
}

// 8x16 sprites take their table from tile bit 0 and their half from row bit 3 after the flip.
u16 sprite_pattern_address() {
  const u16 row = ppu.load_attr & 0x80 ? u16(~ppu.sprite_row) : ppu.sprite_row;
  const u8 tile = ppu.load_tile;
  if (!ppu.sprite16) return u16(ppu.sprite_table << 12 | tile << 4 | (row & 7));
  return u16((tile & 1) << 12 | (tile & 0xFE) << 4 | (row & 8) << 1 | (row & 7));
}

u8 read_sprite_pattern() { return ppu_bus_access(u16((ppu.par_chr & 0x1F00) | ppu.octal_latch)); }

// The fetch repeats the background's nametable accesses; the bytes read go nowhere, and the tile
// commit they raise takes the sprite's tile number instead of the bus.
void discarded_nametable_read() {
  ppu_bus_access(nametable_read_address());
  ppu.commit |= 1;
}

}  // namespace

void render_line_sprite_dot(u16 dot, bool prerender) {
  if (ppu.oamc_pending) apply_oam_corruption();
  if (dot <= 64)
    clear_secondary_oam(prerender);
  else if (dot <= 256)
    evaluate_sprites(prerender);
  else if (dot <= 320)
    fetch_dot_oam();
  else
    late_dot_oam();
  if ((dot == 63 || dot == 255 || dot == 339) && sprite_evaluation_active()) ppu.oam2_reset = 3;
}

// PAL consoles keep OAM refreshed through vertical blank by running evaluation on these lines.
void refresh_line_sprite_dot(u16 dot) {
  if (dot <= 64)
    clear_secondary_oam(false);
  else if (dot <= 256)
    evaluate_sprites(false);
  else if (dot <= 320)
    ppu.oam_addr = 0;
}

void sprite_idle_dot_begin() {
  if (!is_render_line() || ppu.dot < 257) return;
  if (ppu.dot <= 320) ppu.cur_has_s0 = ppu.next_has_s0;
  read_oam_outside_evaluation();
  if (ppu.dot == 339) std::memset(ppu.spr_x, 0, sizeof ppu.spr_x);
}

// Four secondary-OAM bytes per sprite: Y, tile and attributes are read on phases 0-2, X on
// phase 3, which leaves the index in place until phase 7.
void sprite_fetch() {
  const u16 dot = ppu.dot;
  const u32 unit = (dot - 257u) >> 3;
  switch ((dot - 1) & 7) {
    case 0:
      ppu.vbus = nametable_fetch_address();
      advance_secondary_index();
      break;
    case 1:
      ppu.sprite_row = u16(u8(ppu.scanline) - ppu.oam_buffer);
      discarded_nametable_read();
      advance_secondary_index();
      break;
    case 2:
      ppu.load_tile = ppu.oam_buffer;
      ppu.vbus = nametable_fetch_address();
      advance_secondary_index();
      break;
    case 3:
      ppu.spr_attr[unit] = ppu.load_attr = ppu.oam_buffer;
      discarded_nametable_read();
      break;
    case 4:
      ppu.spr_x[unit] = ppu.oam_buffer;
      ppu.par_chr = sprite_pattern_address();
      ppu.vbus = ppu.par_chr;
      break;
    case 5: ppu.spr_lo[unit] = sprite_plane(read_sprite_pattern()); break;
    case 6:
      ppu.par_chr |= 8;
      ppu.vbus = ppu.par_chr;
      break;
    default:
      ppu.spr_hi[unit] = sprite_plane(read_sprite_pattern());
      advance_secondary_index();
      break;
  }
}

}  // namespace tw
