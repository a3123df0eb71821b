#pragma once
#include <cstdio>

#include "core/types.h"

namespace tw {

// The picture unit's record; its fields are those of the state text ("ppu.%s"), in that order.
struct PpuState {
  u16 scanline;  // 0..261 (NTSC) or 0..311 (PAL); the last is the pre-render line
  u16 dot;       // 0..340
  u8 odd_frame;
  u8 skipped_dot;  // from the odd-frame skip until dot 2 of line 0
  u8 nmi_enable, inc32, sprite16, sprite_table, bg_table;  // $2000
  u8 greyscale, emphasis;                                  // $2001 bit 0, bits 5-7
  u8 show_bg8, show_spr8, show_bg, show_spr;               // $2001 bits 1-4
  u16 v, t;  // current and temporary VRAM address
  u8 fine_x;
  u8 addr_latch;  // the shared $2005/$2006 write toggle
  u8 vblank;
  // The two-stage latch through which vertical blank is set.
  u8 vset, vset_latch1, vset_latch2, vblank_pending;
  u8 read2002;  // a $2002 read happened since the last dot begin
  u8 io_bus;    // open bus of $2000-$2007
  u8 read_buffer;
  u8 oam_addr;
};

extern PpuState ppu;
extern u8 oam[256];
extern u8 palette_ram[32];
// 4 KiB; the second half is used only by four-screen boards.
extern u8 nametable_ram[4096];

void ppu_power_on();
// The two half-steps of one PPU dot, run by the bus engine at fixed master ticks.
void ppu_dot_begin();
void ppu_dot_end();
u8 ppu_read_register(u16 address);
void ppu_write_register(u16 address, u8 value);

u16 ppu_scanline();
u16 ppu_dot();
// NMI input level: vertical-blank flag AND NMI enable.
bool ppu_nmi_output();
const char* ppu_implementation_name();

void write_ppu_state_lines(std::FILE* out);
u64 ppu_hash_step(u64 h);

}  // namespace tw
