#pragma once
// Tengen RAMBO-1 (board 64) and its 800037 wiring (board 158, CHR A17 drives CIRAM A10): an
// MMC3-like bank register file of sixteen registers with a 1 KiB CHR mode, and an IRQ counter
// clocked by PPU A12 or by every fourth CPU cycle.
#include "base/types.h"

namespace tw {

void rambo1_power_on();
// A write to $8000-$FFFF.
void rambo1_write(u16 address, u8 value);
void rambo1_ppu_bus(u16 address);
// The CPU-cycle clock and the IRQ delay.
void rambo1_cpu_cycle();
u64 rambo1_hash_step(u64 b);
// Board 158: nametable page (0 or 0x400) of a $2000-$3EFF address.
u16 tengen_800037_nametable_page(u16 address);

}  // namespace tw
