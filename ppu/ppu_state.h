#pragma once
// The picture unit's record and the memories beside it. The record's memory image is a
// save-state format: fields keep their order and natural alignment, 272 bytes in all.
#include <bit>
#include <cstddef>

#include "base/console.h"
#include "base/types.h"

namespace tw {

struct PpuState {
  u16 scanline;  // 0..261 (NTSC) or 0..311 (PAL); the last is the pre-render line
  u16 dot;       // 0..340
  u8 odd_frame;
  u8 skipped_dot;                                          // from the odd-frame skip until dot 2 of line 0
  u8 nmi_enable, inc32, sprite16, sprite_table, bg_table;  // $2000 bits 7, 2, 5, 3, 4
  u8 greyscale, emphasis;                                  // as applied; emphasis bit 0 red
  u8 show_bg8, show_spr8, show_bg, show_spr;               // $2001 bits 1-4 as applied
  u8 eval_bg, eval_spr;                                    // the enables as fetches and sprite evaluation see them
  u8 instant_bg, instant_spr;                              // the enables as the OAM-corruption logic sees them
  u8 render_count;                                         // dots since rendering was enabled, saturating at 5
  u8 w2001_value, w2001_delay, w2001_emph_delay, w2001_oam_delay, w2001_was_rendering;
  u8 w2005_value, w2005_delay;
  u8 w2006_delay;
  u8 copy_v;  // a $2006 copy reached v in this dot
  u16 w2006_value, w2006_old_v;
  u16 v, t;  // fine Y 14-12, nametable 11-10, coarse Y 9-5, coarse X 4-0
  u8 fine_x;
  u8 addr_latch;  // the shared $2005/$2006 write toggle
  u8 vblank;
  u8 s0hit, s0hit_late, s0hit_pending1, s0hit_pending2, can_s0hit;
  u8 overflow, overflow_late;
  u8 vset, vset_latch1, vset_latch2, vblank_pending;  // the two-stage vertical-blank latch
  u8 read2002;                                        // a $2002 read whose clear has not been taken yet
  u8 io_bus;                                          // open bus of $2000-$2007
  u64 io_decay_clock;
  u64 io_decay_deadline[8];  // bit 0 first
  u64 io_decay_next;         // nearest deadline above the clock; all ones when none
  u8 read_buffer;
  u8 oam_addr;
  u16 vbus;  // address bits 13-8 and the multiplexed address/data byte
  u8 octal_latch;
  u8 ale, rd, wr;
  u8 rd_sr, wr_sr;  // a $2007 read or write was requested
  u8 rl[5], wl[5];  // two-phase stages of the $2007 read and write sequences
  u8 pd_rb, rd_ale, wr_ale, db_par, tstep_latch;
  u8 blnk_latch;
  u8 pal_enable;  // blanking with vbus in palette space: no external write strobe
  u8 write_data;
  u16 par_chr;
  u8 fetch_data;
  u8 commit;  // fetched values for the next dot end: 1 tile, 2 attribute, 4 low, 8 high plane
  u8 lo_plane, hi_plane, attribute, attr_latch;
  u16 bg_lo, bg_hi, attr_lo, attr_hi;
  u8 oam2[32];
  u8 oam2_addr;
  u8 oam2_full;
  u8 oam2_reset;
  u8 eval_tick;
  u8 eval_wrapped;
  u8 eval_nine;
  u8 eval_odd_corrupt;
  u16 sprite_row;
  u8 oam_buffer_in, oam_buffer, oam_latch;
  u8 spr_lo[8], spr_hi[8], spr_attr[8], spr_x[8];
  u8 load_tile, load_attr;
  u8 next_has_s0, cur_has_s0;
  u8 oamc_disabled, oamc_disabled_now, oamc_pending, oamc_index, oamc_reenabled;
  u8 palc_disabled, palc_v_left;
  u8 color[4];  // palette value chosen this dot, then those of the three dots before
};

static_assert(sizeof(PpuState) == 272);
static_assert(offsetof(PpuState, w2006_value) == 32);
static_assert(offsetof(PpuState, io_decay_clock) == 56);
static_assert(offsetof(PpuState, io_decay_deadline) == 64);
static_assert(offsetof(PpuState, io_decay_next) == 128);
static_assert(offsetof(PpuState, read_buffer) == 136);
static_assert(offsetof(PpuState, sprite_row) == 220);
static_assert(offsetof(PpuState, color) == 268);
// The dot loop handles neighbouring registers as little-endian words.
static_assert(std::endian::native == std::endian::little);
static_assert(offsetof(PpuState, attr_hi) == offsetof(PpuState, bg_lo) + 6);

constexpr u32 kFrameWidth = 256;
constexpr u32 kFrameHeight = 240;
constexpr u32 kLineLogRecord = 6;

extern PpuState ppu;
extern u8 oam[256];
extern u8 palette_ram[32];
// 4 KiB; the second half is used only by four-screen boards.
extern u8 nametable_ram[4096];
// Emphasis << 6 | palette value per pixel, row-major, line 0 first.
extern u16 frame_pixels[kFrameWidth * kFrameHeight];
// Per visible line at its dot 1: v, fine_x, $2000 bits 3-5, the applied $2001 value, a zero byte.
extern u8 line_log[kFrameHeight][kLineLogRecord];
// 1 where the background pixel was non-zero.
extern u8 opacity_map[kFrameHeight][kFrameWidth];

// Idle: rendering off with nothing pending. Steady: rendering on with no register write on its
// way, no $2007 access in flight and the enables settled. Full: anything else.
enum PpuMode : u8 { kModeUndecided = 0, kModeIdle = 1, kModeFull = 2, kModeSteady = 3 };
extern u8 ppu_mode;

constexpr u16 kPostRenderLine = 240;
constexpr u16 kVblankLine = 241;
constexpr u64 kNoDeadline = ~0ull;

inline u16 prerender_line() { return region.region == kPal ? 311 : 261; }
inline bool rendering_enabled() { return ppu.show_bg || ppu.show_spr; }
inline bool is_visible_line() { return ppu.scanline < kPostRenderLine; }
// Visible lines and the pre-render line: the lines that fetch and evaluate.
inline bool is_render_line() { return is_visible_line() || ppu.scanline == prerender_line(); }
inline bool is_pal_refresh_line() { return region.region == kPal && ppu.scanline >= 265 && ppu.scanline <= 310; }

// Outside the vertical-blank set, with no status read waiting to clear the flag, the latch stands
// at rest and every half-step leaves it as it was.
inline bool vblank_latch_at_rest() { return !(ppu.read2002 | ppu.vset | ppu.vblank_pending); }

// What the render lines do at each dot: one lookup instead of the range tests of the dot loop.
enum DotWork : u8 {
  kDotBackgroundFetch = 1,  // 1-256 and 321-336: the 8-dot background fetch cycle
  kDotSpriteFetch = 2,      // 257-320
  kDotPixel = 4,            // 1-256: pixel composition and the sprite units
  kDotShift = 8,            // 1-257 and 321-336: the background shifters, at the dot end
  kDotOutput = 16,          // 4-259: the frame-buffer write
  kDotScroll = 32,          // 256, 257 and 280-304: scroll updates on leaving the dot
  kDotLineEvent = 64,       // 0, 1 and 340: the dots that carry line events, on any line
};

struct DotWorkTable {
  u8 work[341];
  constexpr DotWorkTable() : work() {
    for (u32 dot = 0; dot <= 340; ++dot) {
      const bool tile_fetch = (dot >= 1 && dot <= 256) || (dot >= 321 && dot <= 336);
      u8 w = tile_fetch ? kDotBackgroundFetch : 0;
      if (dot >= 257 && dot <= 320) w |= kDotSpriteFetch;
      if (dot >= 1 && dot <= 256) w |= kDotPixel;
      if (tile_fetch || dot == 257) w |= kDotShift;
      if (dot >= 4 && dot <= 259) w |= kDotOutput;
      if (dot == 256 || dot == 257 || (dot >= 280 && dot <= 304)) w |= kDotScroll;
      if (dot <= 1 || dot == 340) w |= kDotLineEvent;
      work[dot] = w;
    }
  }
};
inline constexpr DotWorkTable kDotWorkTable{};
inline u8 dot_work(u16 dot) { return kDotWorkTable.work[dot]; }

}  // namespace tw
