#pragma once
// The PPU's memory bus: a multiplexed address/data bus with address latch enable, read and write
// strobes and an external octal latch for the low address byte, and the memory cycle through
// which $2007 reads and writes pass.
#include "core/types.h"

namespace tw {

// No $2007 access is in flight: every stage at rest. Kept beside the record and rebuilt from
// the stages whenever the record is replaced.
extern bool memory_at_rest;
bool memory_stages_at_rest();

// One access at `address` with the strobes as currently driven. The byte read drives the low
// byte of the bus when the read strobe is on; returns the bus's low byte.
u8 ppu_bus_access(u16 address);

// The dot-begin part: strobes for the dot, and the $2007 read and write stages.
void memory_cycle_begin(bool blanking);
// Read-buffer load and octal-latch capture at the close of a dot begin.
void memory_cycle_latch();
// The dot-end part: address step, read-buffer load, write strobe and store.
void memory_cycle_end();

// Palette RAM index of a palette-space address: $10/$14/$18/$1C mirror $00/$04/$08/$0C.
inline u8 palette_index(u16 address) {
  return (address & 3) == 0 ? u8(address & 0x0F) : u8(address & 0x1F);
}

}  // namespace tw
