#include "ppu/ppu.h"

#include <algorithm>
#include <cstring>

#include "base/console.h"
#include "base/field_table.h"
#include "base/hashes.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "ppu/ppu_background.h"
#include "ppu/ppu_bus.h"
#include "ppu/ppu_catch_up.h"
#include "ppu/ppu_corruption.h"
#include "ppu/ppu_output.h"
#include "ppu/ppu_registers.h"
#include "ppu/ppu_sprite.h"
#include "ppu/ppu_sprite_units.h"

namespace tw {

PpuState ppu;
u8 oam[256];
u8 palette_ram[32];
u8 nametable_ram[4096];
u16 frame_pixels[kFrameWidth * kFrameHeight];
u8 line_log[kFrameHeight][kLineLogRecord];
u8 opacity_map[kFrameHeight][kFrameWidth];
u8 ppu_mode = kModeUndecided;
int ppu_hook_line = -1;

namespace {

#define PPU_FIELD(member) TW_FIELD(PpuState, member, i32(offsetof(PpuState, member)), FieldText::bytes)

// The state-text and hash fields in record order, then the decay cache, which only the
// save-state image carries.
// clang-format off
const Field kPpuFields[] = {
    PPU_FIELD(scanline),       PPU_FIELD(dot),
    PPU_FIELD(odd_frame),      PPU_FIELD(skipped_dot),
    PPU_FIELD(nmi_enable),     PPU_FIELD(inc32),
    PPU_FIELD(sprite16),       PPU_FIELD(sprite_table),
    PPU_FIELD(bg_table),       PPU_FIELD(greyscale),
    PPU_FIELD(emphasis),       PPU_FIELD(show_bg8),
    PPU_FIELD(show_spr8),      PPU_FIELD(show_bg),
    PPU_FIELD(show_spr),       PPU_FIELD(eval_bg),
    PPU_FIELD(eval_spr),       PPU_FIELD(instant_bg),
    PPU_FIELD(instant_spr),    PPU_FIELD(render_count),
    PPU_FIELD(w2001_value),    PPU_FIELD(w2001_delay),
    PPU_FIELD(w2001_emph_delay), PPU_FIELD(w2001_oam_delay),
    PPU_FIELD(w2001_was_rendering), PPU_FIELD(w2005_value),
    PPU_FIELD(w2005_delay),    PPU_FIELD(w2006_delay),
    PPU_FIELD(copy_v),         PPU_FIELD(w2006_value),
    PPU_FIELD(w2006_old_v),    PPU_FIELD(v),
    PPU_FIELD(t),              PPU_FIELD(fine_x),
    PPU_FIELD(addr_latch),     PPU_FIELD(vblank),
    PPU_FIELD(s0hit),          PPU_FIELD(s0hit_late),
    PPU_FIELD(s0hit_pending1), PPU_FIELD(s0hit_pending2),
    PPU_FIELD(can_s0hit),      PPU_FIELD(overflow),
    PPU_FIELD(overflow_late),  PPU_FIELD(vset),
    PPU_FIELD(vset_latch1),    PPU_FIELD(vset_latch2),
    PPU_FIELD(vblank_pending), PPU_FIELD(read2002),
    PPU_FIELD(io_bus),         PPU_FIELD(io_decay_clock),
    PPU_FIELD(io_decay_deadline), PPU_FIELD(read_buffer),
    PPU_FIELD(oam_addr),       PPU_FIELD(vbus),
    PPU_FIELD(octal_latch),    PPU_FIELD(ale),
    PPU_FIELD(rd),             PPU_FIELD(wr),
    PPU_FIELD(rd_sr),          PPU_FIELD(wr_sr),
    PPU_FIELD(rl),             PPU_FIELD(wl),
    PPU_FIELD(pd_rb),          PPU_FIELD(rd_ale),
    PPU_FIELD(wr_ale),         PPU_FIELD(db_par),
    PPU_FIELD(tstep_latch),    PPU_FIELD(blnk_latch),
    PPU_FIELD(pal_enable),     PPU_FIELD(write_data),
    PPU_FIELD(par_chr),        PPU_FIELD(fetch_data),
    PPU_FIELD(commit),         PPU_FIELD(lo_plane),
    PPU_FIELD(hi_plane),       PPU_FIELD(attribute),
    PPU_FIELD(attr_latch),     PPU_FIELD(bg_lo),
    PPU_FIELD(bg_hi),          PPU_FIELD(attr_lo),
    PPU_FIELD(attr_hi),        PPU_FIELD(oam2),
    PPU_FIELD(oam2_addr),      PPU_FIELD(oam2_full),
    PPU_FIELD(oam2_reset),     PPU_FIELD(eval_tick),
    PPU_FIELD(eval_wrapped),   PPU_FIELD(eval_nine),
    PPU_FIELD(eval_odd_corrupt), PPU_FIELD(sprite_row),
    PPU_FIELD(oam_buffer_in),  PPU_FIELD(oam_buffer),
    PPU_FIELD(oam_latch),      PPU_FIELD(spr_lo),
    PPU_FIELD(spr_hi),         PPU_FIELD(spr_attr),
    PPU_FIELD(spr_x),          PPU_FIELD(load_tile),
    PPU_FIELD(load_attr),      PPU_FIELD(next_has_s0),
    PPU_FIELD(cur_has_s0),     PPU_FIELD(oamc_disabled),
    PPU_FIELD(oamc_disabled_now), PPU_FIELD(oamc_pending),
    PPU_FIELD(oamc_index),     PPU_FIELD(oamc_reenabled),
    PPU_FIELD(palc_disabled),  PPU_FIELD(palc_v_left),
    PPU_FIELD(color),
    TW_FIELD(PpuState, io_decay_next, i32(offsetof(PpuState, io_decay_next)), FieldText::none),
};
// clang-format on

#undef PPU_FIELD

constexpr size_t kPpuFieldCount = sizeof kPpuFields / sizeof kPpuFields[0];
const std::span<const Field> kPpuDumpFields{kPpuFields, kPpuFieldCount - 1};

constexpr u8 kPowerOnPalette[32] = {
    0x00, 0x00, 0x28, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x01, 0x20, 0x00, 0x08, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
};

u16 odd_frame_toggle_line() { return u16(prerender_line() - 1); }

// --- Line structure ------------------------------------------------------------------------------

void raise_hook_signals() {
  frame.boundary = 1;
  frame.stop = 1;
}

// Extra scanlines repeat line 240 before vertical blank.
void end_line() {
  if (ppu.scanline == kPostRenderLine && extra.line < extra.scanlines) {
    ++extra.line;
    extra.active = 1;
    return;
  }
  extra.line = 0;
  extra.active = 0;
  ppu.scanline = ppu.scanline == prerender_line() ? 0 : u16(ppu.scanline + 1);
  if (ppu.scanline == ppu_hook_line) raise_hook_signals();
}

void advance_position() {
  if (zapper.port) ++zapper.dot_clock;
  if (++ppu.dot <= 340) return;
  ppu.dot = 0;
  end_line();
}

void run_line_events(u16 dot) {
  const u16 line = ppu.scanline;
  if (line == kVblankLine) {
    if (dot == 0) ppu.vblank_pending = 1;
    if (dot == 1) frame.frame_end = frame.stop = 1;
  } else if (line == odd_frame_toggle_line()) {
    if (dot == 340) ppu.odd_frame ^= 1;
  } else if (line == prerender_line() && dot == 1) {
    ppu.vblank = 0;
    ppu.s0hit = 0;
    ppu.can_s0hit = 1;
    ppu.overflow = 0;
    ppu.s0hit_late = 0;
  }
}

// A $2002 read clears the flag at the next half-step that takes the read: a read just before the
// set clears it in the very step that sets it.
void take_status_read() {
  ppu.read2002 = 0;
  ppu.vblank = 0;
}

void vblank_latch_begin() {
  ppu.vset_latch1 = !ppu.vset;
  if (ppu.vset && !ppu.vset_latch2) ppu.vblank = 1;
  if (ppu.read2002) take_status_read();
}

// On NTSC a read in the first half of a dot is taken at its end already; PAL waits for the begin.
void vblank_latch_end() {
  ppu.vset = ppu.vblank_pending;
  ppu.vset_latch2 = !ppu.vset_latch1;
  ppu.vblank_pending = 0;
  if (ppu.read2002 && region.region == kNtsc) take_status_read();
}

void sprite_zero_pipeline() {
  ppu.s0hit_late = ppu.s0hit;
  if (ppu.s0hit_pending2) {
    ppu.s0hit_pending2 = 0;
    ppu.s0hit = 1;
  }
  if (ppu.s0hit_pending1) {
    ppu.s0hit_pending1 = 0;
    ppu.s0hit_pending2 = 1;
  }
}

inline void run_line_begin() {
  advance_position();
  const u16 dot = ppu.dot;
  if (dot_work(dot) & kDotLineEvent) run_line_events(dot);
  vblank_latch_begin();
  ppu.overflow_late = ppu.overflow;
}

// --- Full path -------------------------------------------------------------------------------------

void commit_scroll_write() {
  if (ppu.w2005_delay && --ppu.w2005_delay == 0) {
    apply_scroll_write(ppu.w2005_value);
    ppu.addr_latch ^= 1;
  }
}

// Keyed on the dot being left.
void update_scroll_counters_while_rendering() {
  const u16 dot = ppu.dot;
  if (!(dot_work(dot) & kDotScroll) || !is_render_line()) return;
  if (dot == 256)
    vertical_increment();
  else if (dot == 257)
    horizontal_copy();
  else if (dot >= 280 && dot <= 304 && ppu.scanline == prerender_line())
    vertical_copy();
}

void update_scroll_counters() {
  if (rendering_enabled() && ppu.render_count) update_scroll_counters_while_rendering();
}

void skip_odd_frame_dot(bool rendering) {
  if (ppu.scanline != 0 || region.region == kPal) return;
  if (ppu.dot == 0 && ppu.odd_frame && rendering) {
    ppu.dot = 1;
    ppu.skipped_dot = 1;
  } else if (ppu.dot == 2) {
    ppu.skipped_dot = 0;
  }
}

void copy_evaluation_enables(bool show_bg, bool show_spr) {
  ppu.eval_bg = show_bg;
  ppu.eval_spr = show_spr;
}

bool blanking(bool rendering, bool render_line) { return !rendering || !render_line; }

void commit_address_write() {
  ppu.copy_v = 0;
  if (ppu.w2006_delay && --ppu.w2006_delay == 0) {
    const u16 old_v = ppu.v;
    ppu.v = ppu.t;
    ppu.vbus = ppu.t;
    ppu.copy_v = 1;
    note_address_copy(old_v);
  }
}

void count_render_dots(bool rendering) {
  if (rendering) {
    if (ppu.render_count < 5) ++ppu.render_count;
  } else {
    ppu.vbus = ppu.v;
    ppu.render_count = 0;
  }
}

void run_fetches(bool render_line) {
  if (!(ppu.eval_bg || ppu.eval_spr)) return;
  if (!render_line && (ppu.scanline != kPostRenderLine || ppu.dot != 0)) return;
  // The external latch holds the low address byte: it follows the bus while ALE is high.
  if (ppu.ale && ppu.rd) ppu.octal_latch = u8(ppu.vbus);
  if (dot_work(ppu.dot) & kDotSpriteFetch)
    sprite_fetch();
  else
    background_fetch();
  if (ppu.ale && !ppu.rd) ppu.octal_latch = u8(ppu.vbus);
}

// Where the dot just entered stands in its line, for the steps keyed on it.
struct DotPlace {
  u8 work;
  bool visible;
  bool render_line;
};

DotPlace place_of_dot() {
  const bool visible = is_visible_line();
  return {dot_work(ppu.dot), visible, visible || ppu.scanline == prerender_line()};
}

// Pixel composition, the sprite units and the frame-buffer write.
void compose_and_output(const DotPlace& place) {
  if ((place.work & kDotPixel) && place.render_line) {
    if (place.visible) compose_pixel();
    advance_sprite_units();
  }
  if ((place.work & kDotOutput) && place.visible) write_frame_pixel();
}

// Register writes land between half-steps, so the enables change inside a dot begin only at the
// $2001 commit. Rare enough to stay out of line, which keeps the flattened dot begin small.
[[gnu::noinline]] void full_dot_begin() {
  const bool show_bg = ppu.show_bg;
  const bool show_spr = ppu.show_spr;
  const bool rendering = show_bg || show_spr;
  commit_scroll_write();
  update_scroll_counters();
  run_line_begin();
  skip_odd_frame_dot(rendering);
  const DotPlace place = place_of_dot();
  if (ppu.dot == 1 && place.visible) write_line_log();
  if (hw.align != 1) copy_evaluation_enables(show_bg, show_spr);
  memory_cycle_begin(blanking(rendering, place.render_line));
  ppu.oam_latch = ppu.oam_buffer;
  commit_address_write();
  secondary_oam_countdown_begin();
  sprite_dot_begin(place.visible, place.render_line);
  if (hw.align == 1) copy_evaluation_enables(ppu.show_bg, ppu.show_spr);
  count_render_dots(rendering);
  commit_mask_write();
  shift_colour_pipeline();
  run_fetches(place.render_line);
  compose_and_output(place);
  memory_cycle_latch();
  io_latch_decay();
}

void full_dot_end() {
  shift_background();
  secondary_oam_countdown_end();
  commit_fetches();
  commit_oam_buffer();
  vblank_latch_end();
  sprite_zero_pipeline();
  memory_cycle_end();
}

// --- Steady path -----------------------------------------------------------------------------------

// With nothing in flight ALE and the read strobe never drive the bus together: the octal latch
// takes the bus only after the fetch, at the close of the dot begin.
void steady_fetches(bool render_line) {
  if (!render_line && (ppu.scanline != kPostRenderLine || ppu.dot != 0)) return;
  if (dot_work(ppu.dot) & kDotSpriteFetch)
    sprite_fetch();
  else
    background_fetch();
}

// The full path's dot begin less its commit steps, which have nothing to do here: no register
// write is on its way, v is not being copied, the evaluation enables and the render count have
// settled, and no $2007 access is in flight.
void steady_dot_begin() {
  update_scroll_counters_while_rendering();
  run_line_begin();
  skip_odd_frame_dot(true);
  const DotPlace place = place_of_dot();
  if (ppu.dot == 1 && place.visible) write_line_log();
  memory_cycle_begin(!place.render_line);
  ppu.oam_latch = ppu.oam_buffer;
  secondary_oam_countdown_begin();
  sprite_dot_begin(place.visible, place.render_line);
  shift_colour_pipeline();
  steady_fetches(place.render_line);
  compose_and_output(place);
  if (ppu.ale) ppu.octal_latch = u8(ppu.vbus);
  io_latch_decay();
}

// The full dot end with rendering on and nothing in flight: the OAM buffer always takes the read.
void steady_dot_end() {
  shift_background_while_rendering();
  secondary_oam_countdown_end();
  commit_fetches();
  ppu.oam_buffer = ppu.oam_buffer_in;
  vblank_latch_end();
  sprite_zero_pipeline();
  ppu.ale = 0;
  ppu.wr = 0;
}

// --- Idle path -------------------------------------------------------------------------------------

void idle_dot_begin() {
  run_line_begin();
  ppu.blnk_latch = 1;
  ppu.rd = 0;
  cart_pattern_fetch_done(0);
  ppu.pal_enable = (ppu.vbus & 0x3F00) == 0x3F00;
  ppu.oam_latch = ppu.oam_buffer;
  ppu.ale = 0;
  ppu.copy_v = 0;
  secondary_oam_countdown_begin();
  sprite_idle_dot_begin();
  ppu.render_count = 0;
  ppu.vbus = ppu.v;
  shift_colour_pipeline();
  const u16 dot = ppu.dot;
  if (dot >= 1 && dot <= 256) {
    if (is_visible_line()) compose_idle_pixel();
    if (is_render_line()) count_down_sprite_units();
  }
  if (is_visible_line() && dot >= 4 && dot <= 259) write_frame_pixel();
  io_latch_decay();
}

void idle_dot_end() {
  secondary_oam_countdown_end();
  vblank_latch_end();
  sprite_zero_pipeline();
  ppu.ale = 0;
  ppu.wr = 0;
}

// Nothing is pending that the idle path would skip.
bool idle_path_allowed() {
  if (is_pal_refresh_line() || rendering_enabled()) return false;
  if (!memory_stages_at_rest() || ppu.commit) return false;
  if (ppu.palc_v_left | ppu.palc_disabled | ppu.oamc_disabled_now | ppu.oamc_disabled) return false;
  if (ppu.w2005_delay | ppu.w2006_delay | ppu.w2001_delay | ppu.w2001_emph_delay | ppu.w2001_oam_delay) return false;
  return !(ppu.skipped_dot | ppu.instant_bg | ppu.instant_spr | ppu.eval_bg | ppu.eval_spr);
}

bool steady_path_allowed() {
  if (!rendering_enabled() || !memory_at_rest) return false;
  if (ppu.w2005_delay | ppu.w2006_delay | ppu.copy_v) return false;
  if (ppu.w2001_delay | ppu.w2001_emph_delay | ppu.w2001_oam_delay) return false;
  return ppu.render_count == 5 && ppu.eval_bg == ppu.show_bg && ppu.eval_spr == ppu.show_spr;
}

void decide_mode() {
  if (idle_path_allowed())
    ppu_mode = kModeIdle;
  else if (steady_path_allowed())
    ppu_mode = kModeSteady;
  else
    ppu_mode = kModeFull;
}

// PAL refresh lines never take the idle path. Rendering switched on without a register access
// (a record edited from outside the machine) ends it too, and switched off so the steady path.
bool begin_needs_decision() {
  if (ppu_mode == kModeSteady) return !rendering_enabled();
  if (ppu_mode == kModeUndecided) return true;
  if (ppu_mode == kModeIdle && rendering_enabled()) return true;
  return region.region == kPal && ppu.scanline > 263;
}

// Every full dot end decides anew: the last pending step may just have run out.
bool end_needs_decision() {
  if (ppu_mode == kModeSteady) return !rendering_enabled();
  return ppu_mode != kModeIdle;
}

// --- Bulk steps of the catch-up ------------------------------------------------------------------

// Rendering runs steadily on a visible line, no corruption is pending, no Zapper counts the dots
// and no board watches the bus dot by dot.
bool bulk_step_allowed() {
  if (ppu_mode != kModeSteady || !is_visible_line() || cart.watches_ppu_bus) return false;
  return !(ppu.oamc_pending | ppu.palc_disabled | ppu.palc_v_left | ppu.skipped_dot | zapper.port) &&
         vblank_latch_at_rest();
}

// A tile of the background fetch cycle: the eight dots from a multiple of 8 on, in the pixel span
// (dots 1-256) or the next line's first two tiles (321-336).
bool tile_step_allowed() {
  const u16 dot = ppu.dot;
  if ((dot & 7) || (dot >= 256 && dot != 320 && dot != 328)) return false;
  return bulk_step_allowed();
}

// The OAM side of the eight dots: evaluation with its buffer, latch and secondary-OAM reset.
void evaluate_tile(u16 first) {
  for (u16 dot = first; dot < first + 8; ++dot) {
    const bool pair_start = (dot & 1) && ((dot >= 3 && dot <= 61) || (dot >= 67 && dot <= 253));
    if (pair_start && quick_sprite_pair(dot)) {
      ++dot;
      continue;
    }
    ppu.dot = dot;
    ppu.overflow_late = ppu.overflow;
    ppu.oam_latch = ppu.oam_buffer;
    secondary_oam_countdown_begin();
    sprite_dot_begin(true, true);
    secondary_oam_countdown_end();
    ppu.oam_buffer = ppu.oam_buffer_in;
  }
}

// The picture side: pixels, sprite units, the frame buffer and the background shifters. The
// tile's fetches load the shifters only after its last shift, so they can follow as a block. The
// colour pipeline is laid out as a run: the three values chosen before the tile, then its eight;
// each dot shows the value chosen three dots earlier.
void draw_tile(u16 first) {
  u8 run[11] = {ppu.color[2], ppu.color[1], ppu.color[0]};
  if (sprite_patterns_spent()) {
    compose_background_tile(first, run + 3);
    count_down_sprite_units_by_tile();
    for (u32 i = 0; i < 8; ++i) sprite_zero_pipeline();
  } else {
    for (u32 i = 0; i < 8; ++i) {
      ppu.dot = u16(first + i);
      run[i + 3] = composed_colour();
      advance_sprite_units();
      shift_background_registers();
      sprite_zero_pipeline();
    }
  }
  u16* row = frame_pixels + ppu.scanline * kFrameWidth;
  for (u32 i = first < 4 ? 4 - first : 0; i < 8; ++i) row[first + i - 4] = frame_pixel_code(run[i]);
  ppu.color[0] = run[10];
  ppu.color[1] = run[9];
  ppu.color[2] = run[8];
  ppu.color[3] = run[7];
}

// A tile outside the pixel span: the shifters, the colour and sprite-0 pipelines move on, nothing
// is drawn.
void pass_tile() {
  for (u32 i = 0; i < 8; ++i) {
    shift_background_registers();
    sprite_zero_pipeline();
  }
  ppu.color[1] = ppu.color[2] = ppu.color[3] = ppu.color[0];
}

// What every rendering dot of a visible line leaves the same: the vertical-blank latch at rest, the
// bus strobes of a read dot, and the I/O latch's decay clock.
void finish_rendering_dots(u32 count) {
  ppu.vset_latch1 = 1;
  ppu.vset_latch2 = 0;
  ppu.blnk_latch = 0;
  ppu.pal_enable = 0;
  ppu.ale = 0;
  ppu.wr = 0;
  io_latch_decay_dots(count);
}

// The eight dots of the steady path, regrouped: the OAM, picture and memory sides share no state
// within a tile, and the fetches load the shifters only after the tile's last shift. What the path
// sets the same way every dot is set once.
void steady_tile_step() {
  const u16 first = u16(ppu.dot + 1);
  if (first == 1) write_line_log();
  evaluate_tile(first);
  if (first <= 256)
    draw_tile(first);
  else
    pass_tile();
  fetch_background_tile();
  ppu.dot = u16(first + 7);
  finish_rendering_dots(8);
}

// Dots 257-320 of a visible line: the eight sprites' fetches, the steady path's work dot by dot
// less its tests. The OAM side feeds the fetches here, so the two stay interleaved.
bool sprite_span_allowed() { return ppu.dot == 256 && bulk_step_allowed(); }

void sprite_fetch_span() {
  for (u16 dot = 257; dot <= 320; ++dot) {
    if (dot == 257)
      vertical_increment();
    else if (dot == 258)
      horizontal_copy();
    ppu.dot = dot;
    ppu.overflow_late = ppu.overflow;
    const bool address_dot = dot & 1;
    ppu.ale = address_dot;
    ppu.rd = !address_dot;
    ppu.oam_latch = ppu.oam_buffer;
    secondary_oam_countdown_begin();
    render_line_sprite_dot(dot, false);
    shift_colour_pipeline();
    sprite_fetch();
    if (dot <= 259) write_frame_pixel();
    if (address_dot) ppu.octal_latch = u8(ppu.vbus);
    if (dot == 257) shift_background_registers();
    secondary_oam_countdown_end();
    commit_fetches();
    ppu.oam_buffer = ppu.oam_buffer_in;
    sprite_zero_pipeline();
  }
  finish_rendering_dots(64);
}

// Dots of the vertical blank between its set and the odd-frame toggle, with rendering on: nothing
// but the position, the OAM buffer and the settling pipelines moves. None when a latch or
// countdown is still in motion.
u32 quiet_dots_ahead() {
  const u16 line = ppu.scanline;
  if (ppu_mode != kModeSteady || line < kVblankLine || line > odd_frame_toggle_line()) return 0;
  if (line == kVblankLine && ppu.dot < 2) return 0;
  if (ppu.commit | ppu.oam2_reset | ppu.s0hit_pending1 | ppu.s0hit_pending2 | zapper.port) return 0;
  if (cart.watches_ppu_bus) return 0;
  if (!vblank_latch_at_rest()) return 0;
  const u32 here = line * 341u + ppu.dot;
  // Up to the dot before the toggle, or before the hook line's first dot, whose begins run the
  // usual way.
  u32 end = odd_frame_toggle_line() * 341u + 339;
  if (ppu_hook_line > line) end = std::min(end, u32(ppu_hook_line) * 341u - 1);
  return here < end ? end - here : 0;
}

void skip_quiet_dots(u32 count) {
  const u32 position = ppu.dot + count;
  ppu.scanline = u16(ppu.scanline + position / 341);
  ppu.dot = u16(position % 341);
  ppu.vset_latch1 = 1;
  ppu.vset_latch2 = 0;
  ppu.overflow_late = ppu.overflow;
  ppu.s0hit_late = ppu.s0hit;
  ppu.blnk_latch = 1;
  ppu.pal_enable = is_palette_address(ppu.vbus);
  ppu.ale = ppu.rd = ppu.wr = 0;
  ppu.oam_latch = count == 1 ? ppu.oam_buffer : ppu.oam_buffer_in;
  ppu.oam_buffer = ppu.oam_buffer_in;
  for (u32 i = 0; i < count && i < 3; ++i) shift_colour_pipeline();
  io_latch_decay_dots(count);
}

}  // namespace

void ppu_power_on() {
  ppu = {};
  ppu.odd_frame = 1;
  std::memset(ppu.oam2, 0xFF, sizeof ppu.oam2);
  ppu.io_decay_next = kNoDeadline;
  ppu_forget_lag();
  // The $2007 stages start at rest.
  ppu.rl[1] = ppu.rl[3] = ppu.wl[1] = ppu.wl[3] = 1;
  memory_at_rest = true;
  ppu_mode = kModeUndecided;
  std::memset(oam, 0, sizeof oam);
  std::memset(nametable_ram, 0, sizeof nametable_ram);
  for (u32 i = 0; i < 2048; ++i) nametable_ram[i] = ((i >> 1) & 1) != ((i >> 4) & 1) ? 0x0F : 0xF0;
  std::memcpy(palette_ram, kPowerOnPalette, sizeof palette_ram);
  std::memset(frame_pixels, 0, sizeof frame_pixels);
  std::memset(line_log, 0, sizeof line_log);
  std::memset(opacity_map, 0, sizeof opacity_map);
}

// $2000 and $2001 clear, taking effect at once; the $2005/$2006 toggle, the scroll ($2005 and t)
// and the $2007 read buffer clear, and the next frame is even. The address v, the status flags,
// OAM, palette and nametable RAM keep their contents; register writes on their way are dropped.
void ppu_reset() {
  ppu_catch_up();
  ppu.nmi_enable = ppu.inc32 = ppu.sprite16 = ppu.sprite_table = ppu.bg_table = 0;
  ppu.greyscale = ppu.emphasis = 0;
  ppu.show_bg8 = ppu.show_spr8 = ppu.show_bg = ppu.show_spr = 0;
  ppu.instant_bg = ppu.instant_spr = 0;
  ppu.w2001_value = ppu.w2001_was_rendering = 0;
  ppu.w2001_delay = ppu.w2001_emph_delay = ppu.w2001_oam_delay = 0;
  ppu.w2005_value = ppu.w2005_delay = ppu.w2006_delay = 0;
  ppu.t = 0;
  ppu.fine_x = 0;
  ppu.addr_latch = 0;
  ppu.read_buffer = 0;
  ppu.odd_frame = 1;
  ppu_mode = kModeUndecided;
}

// Flattened: the steady path is where the time goes, and the calls within it cost as much as the
// work they do.
[[gnu::flatten]] void ppu_dot_begin() {
  if (begin_needs_decision()) decide_mode();
  if (ppu_mode == kModeSteady) {
    steady_dot_begin();
  } else if (ppu_mode == kModeIdle) {
    idle_dot_begin();
  } else {
    full_dot_begin();
    if (!rendering_enabled()) ppu_mode = kModeUndecided;
  }
  if (cart.watches_ppu_bus) cart_ppu_bus(ppu.vbus);
}

void ppu_dot_end() {
  if (end_needs_decision()) decide_mode();
  if (ppu_mode == kModeSteady) {
    steady_dot_end();
  } else if (ppu_mode == kModeIdle) {
    idle_dot_end();
  } else {
    full_dot_end();
    if (!rendering_enabled()) ppu_mode = kModeUndecided;
  }
}

void ppu_run_dots(u32 count) {
  fetch_map_on = plain_ppu_fetch_map(fetch_map);
  while (count) {
    if (count >= 8 && tile_step_allowed()) {
      steady_tile_step();
      count -= 8;
    } else if (count >= 64 && sprite_span_allowed()) {
      sprite_fetch_span();
      count -= 64;
    } else if (const u32 quiet = std::min(count, quiet_dots_ahead())) {
      skip_quiet_dots(quiet);
      count -= quiet;
    } else {
      ppu_dot_begin();
      ppu_dot_end();
      --count;
    }
  }
  fetch_map_on = false;
}

u16 ppu_scanline() { return ppu.scanline; }
u16 ppu_dot() { return ppu.dot; }
bool ppu_nmi_output() { return ppu.vblank && ppu.nmi_enable; }
const char* ppu_implementation_name() { return "LLE"; }
const u16* frame_buffer() { return frame_pixels; }

void write_ppu_state_lines(std::FILE* out) { write_field_lines(out, "ppu.", kPpuDumpFields, &ppu); }

u64 ppu_hash_step(u64 h) { return combine(h, horner_field_bytes(kPpuDumpFields, &ppu)); }

void store_ppu_image(u8* image) {
  std::memset(image, 0, kPpuRecordImageSize);
  store_fields(kPpuFields, &ppu, image);
  u8* memories = image + kPpuRecordImageSize;
  std::memcpy(memories, oam, sizeof oam);
  std::memcpy(memories + sizeof oam, palette_ram, sizeof palette_ram);
  std::memcpy(memories + sizeof oam + sizeof palette_ram, nametable_ram, sizeof nametable_ram);
}

void load_ppu_image(const u8* image) {
  load_fields(kPpuFields, image, &ppu);
  const u8* memories = image + kPpuRecordImageSize;
  std::memcpy(oam, memories, sizeof oam);
  std::memcpy(palette_ram, memories + sizeof oam, sizeof palette_ram);
  std::memcpy(nametable_ram, memories + sizeof oam + sizeof palette_ram, sizeof nametable_ram);
  memory_at_rest = memory_stages_at_rest();
  ppu_mode = kModeUndecided;
  ppu_forget_lag();
}

}  // namespace tw
