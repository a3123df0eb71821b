#include "ppu/ppu_sprite_evaluation.h"

#include "ppu/ppu_corruption.h"
#include "ppu/ppu_sprite.h"
#include "ppu/ppu_state.h"

namespace tw {

namespace {

// PAL refresh lines compare against their full number, so nothing is ever in range there.
u16 evaluation_line() { return is_pal_refresh_line() ? ppu.scanline : u8(ppu.scanline); }

u16 row_within_sprite(u8 y) { return u16(evaluation_line() - y); }

// Comparisons are unsigned: a sprite below the line wraps to a large row.
bool row_in_range(u16 row) { return row < sprite_height(); }

// Secondary OAM reads $FF on odd dots and is written on even ones; the pre-render line only
// reads it.
void clear_dot(bool prerender) {
  const u16 dot = ppu.dot;
  if (dot & 1) {
    ppu.oam_buffer_in = prerender ? ppu.oam2[ppu.oam2_addr] : 0xFF;
    if (dot == 1) {
      ppu.eval_tick = 0;
      ppu.eval_wrapped = 0;
      ppu.oam2_addr = 0;
    }
    return;
  }
  if (dot != 0 && !prerender) ppu.oam2[ppu.oam2_addr] = ppu.oam_buffer;
  advance_secondary_index();
}

// The index is rounded up to the next sprite, except when the line's evaluation is over.
void round_secondary_index_up(bool prerender) {
  if (prerender || ppu.eval_wrapped || !(ppu.oam2_addr & 3)) return;
  ppu.oam2_addr = u8((ppu.oam2_addr | 3) + 1);
  if (ppu.oam2_addr == 32) {
    ppu.oam2_addr = 0;
    ppu.oam2_full = 1;
  }
}

void capture_during_evaluation(bool prerender) {
  round_secondary_index_up(prerender);
  u8 index = ppu.oam2_addr;
  if (ppu.dot == 256) index = ppu.eval_wrapped && ppu.eval_odd_corrupt ? 0 : 1;
  capture_oam_corruption(index);
}

// Odd dots read OAM. Switching rendering off during the read steps the address once more.
void evaluation_read(bool prerender) {
  if (ppu.oamc_disabled_now) {
    if (!prerender) ++ppu.oam_addr;
    ppu.eval_odd_corrupt = 1;
  }
  ppu.oam_buffer_in = oam[ppu.oam_addr];
}

// Bytes 1-3 of an in-range sprite. The X byte is also compared as a Y coordinate, which only
// matters once the address has lost its alignment.
void copy_step(bool prerender, bool suppressed) {
  const u8 tick = ppu.eval_tick;
  if (tick == 3) {
    if (row_in_range(row_within_sprite(ppu.oam_buffer))) {
      if (!suppressed) ppu.oam_addr = u8(ppu.oam_addr + (ppu.oam2_full ? 4 : 1));
    } else if (ppu.oam2_full || !suppressed) {
      ppu.oam_addr = u8((ppu.oam_addr + 1) & 0xFC);
    }
  } else if (!suppressed) {
    ++ppu.oam_addr;
  }
  ppu.eval_tick = (tick + 1) & 3;
  if (!prerender) advance_secondary_index();
}

// Once secondary OAM is full the console steps both the sprite and the byte index on a miss,
// reading later sprites' other bytes as Y coordinates.
u8 address_after_miss() {
  const u8 a = ppu.oam_addr;
  if (!ppu.oam2_full || ppu.eval_nine) return u8((a + 4) & 0xFC);
  return u8(a + ((a & 3) == 3 ? 1 : 5));
}

void y_test_step(bool prerender, bool suppressed) {
  ppu.sprite_row = row_within_sprite(ppu.oam_buffer);
  const bool in_range = !prerender && !ppu.eval_nine && row_in_range(ppu.sprite_row);
  if (ppu.dot == 66) ppu.next_has_s0 = in_range;
  if (!in_range) {
    if (!suppressed) ppu.oam_addr = address_after_miss();
    return;
  }
  if (ppu.oam2_full) {
    ppu.eval_nine = 1;
    ppu.overflow = 1;
    ++ppu.oam_addr;
  } else if (!ppu.eval_odd_corrupt) {
    ++ppu.oam_addr;
    advance_secondary_index();
  }
  ppu.eval_tick = 1;
}

// Even dots: the byte read is copied to secondary OAM and the addresses step.
void evaluation_write(bool prerender) {
  const bool suppressed = prerender || ppu.eval_odd_corrupt;
  const u8 index = ppu.oam2_addr;
  if (ppu.eval_wrapped) {
    if (!suppressed) ppu.oam_addr = u8((ppu.oam_addr + 4) & 0xFC);
    ppu.oam_buffer_in = ppu.oam2[index];
    return;
  }
  const u8 old_addr = ppu.oam_addr;
  if (!prerender && !ppu.oam2_full) ppu.oam2[index] = ppu.oam_buffer;
  if (ppu.eval_tick)
    copy_step(prerender, suppressed);
  else
    y_test_step(prerender, suppressed);
  ppu.eval_odd_corrupt = 0;
  if (ppu.oam_addr < old_addr && ppu.oam_addr < 4) ppu.eval_wrapped = 1;
  ppu.oam_buffer_in = ppu.oam2[index];
}

bool pair_is_plain() {
  if (ppu.oam2_reset | ppu.eval_odd_corrupt | ppu.oamc_pending | ppu.oamc_disabled_now) return false;
  return !oam_corruption_armed() && (ppu.instant_bg | ppu.instant_spr) && sprite_evaluation_active();
}

// The odd dot reads `read` into the buffer, the even dot latches it and leaves `written` in it.
void finish_pair(u8 read, u8 written) {
  ppu.overflow_late = ppu.overflow;
  ppu.oam_latch = read;
  ppu.oam_buffer_in = ppu.oam_buffer = written;
}

void clear_pair() {
  ppu.oam2[ppu.oam2_addr] = 0xFF;
  advance_secondary_index();
  finish_pair(0xFF, 0xFF);
}

bool step_past_sprite() {
  const u8 index = ppu.oam2_addr;
  const u8 address = ppu.oam_addr;
  const u8 read = oam[address];
  if (ppu.eval_wrapped) {
    ppu.oam_addr = u8((address + 4) & 0xFC);
    finish_pair(read, ppu.oam2[index]);
    return true;
  }
  if (ppu.eval_tick || ppu.oam2_full) return false;
  const u16 row = row_within_sprite(read);
  if (row_in_range(row)) return false;
  ppu.oam2[index] = read;
  ppu.sprite_row = row;
  ppu.oam_addr = u8((address + 4) & 0xFC);
  if (ppu.oam_addr < address && ppu.oam_addr < 4) ppu.eval_wrapped = 1;
  finish_pair(read, read);
  return true;
}

}  // namespace

bool quick_sprite_pair(u16 odd_dot) {
  if (!pair_is_plain()) return false;
  if (odd_dot <= 61) {
    clear_pair();
    return true;
  }
  return step_past_sprite();
}

void clear_secondary_oam(bool prerender) {
  if (oam_corruption_armed()) capture_oam_corruption(ppu.oam2_addr);
  if (sprite_evaluation_active()) clear_dot(prerender);
}

// Runs while rendering is on as the corruption logic sees it, and for the one dot in which a
// write switching it off takes its capture.
void evaluate_sprites(bool prerender) {
  if (!(ppu.instant_bg || ppu.instant_spr || ppu.oamc_disabled_now || is_pal_refresh_line())) return;
  if (ppu.dot == 65 && sprite_evaluation_active()) {
    ppu.eval_nine = 0;
    ppu.eval_odd_corrupt = 0;
    ppu.eval_wrapped = 0;
  }
  if (ppu.dot & 1) {
    evaluation_read(prerender);
    return;
  }
  if (oam_corruption_armed()) capture_during_evaluation(prerender);
  evaluation_write(prerender);
}

}  // namespace tw
