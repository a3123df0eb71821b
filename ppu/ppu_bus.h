#pragma once
// The PPU's memory bus: a multiplexed address/data bus with address latch enable, read and write
// strobes and an external octal latch for the low address byte, and the memory cycle through
// which $2007 reads and writes pass.
#include "base/types.h"
#include "cart/mapper.h"
#include "ppu/ppu_state.h"

namespace tw {

// No $2007 access is in flight: every stage at rest. Kept beside the record and rebuilt from
// the stages whenever the record is replaced.
extern bool memory_at_rest;
bool memory_stages_at_rest();

// During a catch-up the board's windows stand still: fetches read through this map when it is on.
extern PpuFetchMap fetch_map;
extern bool fetch_map_on;

// One access at `address` with the strobes as currently driven, through the board's hooks. The
// byte read drives the low byte of the bus when the read strobe is on; returns the bus's low byte.
u8 board_bus_access(u16 address);

// The same; a read through the fetch map while it is on.
inline u8 ppu_bus_access(u16 address) {
  if (!fetch_map_on || ppu.wr) return board_bus_access(address);
  const u32 low = address & 0x3FFu;
  const u8 value = address & 0x2000 ? nametable_ram[fetch_map.nametable_page[(address >> 10) & 3] | low]
                                    : fetch_map.pattern[(address >> 10) & 7][low];
  if (ppu.rd) ppu.vbus = u16((ppu.vbus & 0x3F00) | value);
  return u8(ppu.vbus);
}

inline bool is_palette_address(u16 address) { return (address & 0x3F00) == 0x3F00; }

// The dot-begin part while a $2007 access is in flight: the read and write stages and the strobes
// they drive.
void begin_memory_access(bool fetching, bool odd_dot);
// The dot-begin part: strobes for the dot, and the $2007 read and write stages. While rendering,
// odd dots drive the address phase and even dots the read strobe.
inline void memory_cycle_begin(bool blanking) {
  ppu.blnk_latch = blanking;
  ppu.pal_enable = blanking && is_palette_address(ppu.vbus);
  const bool fetching = !blanking;
  const bool odd_dot = ppu.dot & 1;
  if (memory_at_rest) {
    ppu.ale = fetching && odd_dot;
    ppu.rd = fetching && !odd_dot;
  } else {
    begin_memory_access(fetching, odd_dot);
  }
  cart_pattern_fetch_done(ppu.rd);
}
// The $2007 read stage that loads the read buffer.
void load_read_buffer();
// Read-buffer load and octal-latch capture at the close of a dot begin.
inline void memory_cycle_latch() {
  if (ppu.pd_rb) load_read_buffer();
  if (ppu.ale) ppu.octal_latch = u8(ppu.vbus);
}
// The dot-end part while a $2007 access is in flight: address step, read-buffer load, write
// strobe and store.
void step_memory_access();
// The dot-end part: with nothing in flight, ALE and the write strobe drop.
inline void memory_cycle_end() {
  if (!memory_at_rest) {
    step_memory_access();
    return;
  }
  ppu.ale = 0;
  ppu.wr = 0;
}

// Palette RAM index of a palette-space address: $10/$14/$18/$1C mirror $00/$04/$08/$0C.
inline u8 palette_index(u16 address) { return (address & 3) == 0 ? u8(address & 0x0F) : u8(address & 0x1F); }

}  // namespace tw
