#pragma once
// MMC1 (boards 1 and 155): a serial port of five one-bit writes into four registers, and the
// SxROM wirings that take extra PRG and work RAM address lines from the CHR registers.
#include "base/types.h"

namespace tw {

void mmc1_power_on();
// A write to $8000-$FFFF.
void mmc1_write(u16 address, u8 value);
// PPU address bus: in 4 KiB CHR mode the CHR register in use follows PPU A12.
void mmc1_ppu_bus(u16 address);
// The A12 watch only matters while it switches PRG or work-RAM lines.
bool mmc1_ppu_bus_unseen();

}  // namespace tw
