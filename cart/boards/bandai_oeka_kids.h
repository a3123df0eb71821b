#pragma once
// Bandai Oeka Kids (board 96): 32 KiB PRG and a 16 KiB half of its 32 KiB CHR RAM from a latch
// that shares the data bus with the ROM; the 4 KiB bank at $0000 follows the nametable row the
// PPU last moved into.
#include "base/types.h"

namespace tw {

void oeka_kids_power_on();
// A write to $8000-$FFFF.
void oeka_kids_write(u16 address, u8 value);
void oeka_kids_ppu_bus(u16 address);

}  // namespace tw
