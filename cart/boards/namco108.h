#pragma once
// The Namco 108 chip family: two registers at $8000-$9FFF (select, data) over eight bank registers
// laid out like MMC3's with neither PRG mode nor CHR inversion, and no IRQ. Wirings: DxROM (206;
// submapper 1 fixes 32 KiB of PRG), Namco 118 with CHR A16 = PPU A12 (88; 154 adds one-screen
// mirroring from data bit 6), Namco 118 with CHR A15 driving CIRAM A10 (95) and Namco 109 (76:
// 2 KiB CHR banks, the last 16 KiB fixed).
#include "base/types.h"

namespace tw {

void namco108_power_on();
// A write to $8000-$FFFF.
void namco108_write(u16 address, u8 value);
// Board 95: nametable page (0 or 0x400) of a $2000-$3EFF address.
u16 namco118_nametable_page(u16 address);

}  // namespace tw
