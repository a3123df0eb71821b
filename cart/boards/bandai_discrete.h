#pragma once
// Bandai's latch boards: 70 (74161/7432: 16 KiB PRG at $8000, 8 KiB CHR) and 152 (the same with
// one-screen mirroring from bit 7). The latch shares the data bus with the ROM.
#include "base/types.h"

namespace tw {

void bandai_latch_power_on();
// A write to $8000-$FFFF.
void bandai_latch_write(u16 address, u8 value);

}  // namespace tw
