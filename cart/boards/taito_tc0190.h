#pragma once
// Taito TC0190 (board 33) and TC0690 (board 48): two 8 KiB PRG banks, two 2 KiB and four 1 KiB
// CHR banks; the TC0690 adds the PPU A12 scanline counter with an inverted latch and an IRQ that
// comes 22 CPU cycles after the counter reaches 0.
#include "base/types.h"

namespace tw {

void tc0190_power_on();
// A write to $8000-$FFFF.
void tc0190_write(u16 address, u8 value);
void tc0690_ppu_bus(u16 address);
// Runs the IRQ delay.
void tc0690_cpu_cycle();

}  // namespace tw
