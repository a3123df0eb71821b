#pragma once
// Sunsoft-3 (board 67): four 2 KiB CHR banks, a 16 KiB PRG bank before the fixed last one,
// mirroring, and a 16-bit CPU-cycle down counter that raises IRQ and stops when it wraps.
#include "base/types.h"

namespace tw {

// Mirroring code of the Sunsoft mirroring field: vertical, horizontal, one-screen lower, upper.
u8 sunsoft_mirroring(u8 field);

void sunsoft3_power_on();
// A write to $8000-$FFFF.
void sunsoft3_write(u16 address, u8 value);
void sunsoft3_cpu_cycle();

}  // namespace tw
