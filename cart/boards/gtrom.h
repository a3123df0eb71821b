#pragma once
// Board 111, GTROM: one register at $5000-$5FFF and $7000-$7FFF (a 32 KiB PRG bank, the pattern and
// the nametable half of 32 KiB of PPU-side RAM), four screens from that RAM and never the console's
// nametable RAM. With the battery bit the PRG is a flash chip written through $8000-$FFFF.
#include "base/types.h"

namespace tw {

void gtrom_power_on();
bool gtrom_write(u16 address, u8 value);
bool gtrom_read(u16 address, u8& value);
bool gtrom_nametable_read(u16 address, u8 strobe, u8& value);
bool gtrom_nametable_write(u16 address, u8 value);

}  // namespace tw
