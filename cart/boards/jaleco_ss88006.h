#pragma once
// Jaleco SS88006 (board 18): 8 KiB PRG and 1 KiB CHR banks written a nibble at a time, a RAM
// control and a down counter of 4, 8, 12 or 16 bits clocked by every CPU cycle.
#include "base/types.h"

namespace tw {

void ss88006_power_on();
// A write to $8000-$FFFF.
void ss88006_write(u16 address, u8 value);
void ss88006_cpu_cycle();
u64 ss88006_hash_step(u64 b);

}  // namespace tw
