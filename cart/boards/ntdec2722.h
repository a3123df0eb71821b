#pragma once
// Board 40, NTDEC 2722: fixed 8 KiB banks around one switchable bank at $C000, ROM at
// $6000-$7FFF, and an IRQ after 4096 CPU cycles (counted in `irq_counter16`).
#include "base/types.h"

namespace tw {

void ntdec2722_power_on();
// A write to $8000-$FFFF.
void ntdec2722_write(u16 address, u8 value);
// $6000-$7FFF reads show PRG bank 6.
bool ntdec2722_read(u16 address, u8& value);
void ntdec2722_cpu_cycle();

}  // namespace tw
