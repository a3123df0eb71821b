#pragma once
// Board 28, the multicart board: a register select at $5000-$5FFF, the selected one of four
// registers written through $8000-$FFFF (CHR bank, inner PRG bank, mode, outer PRG bank), 32 KiB of
// CHR RAM and no bus conflicts. The cartridge hears no console reset: its registers survive it.
#include "base/types.h"

namespace tw {

void action53_power_on();
bool action53_write(u16 address, u8 value);

}  // namespace tw
