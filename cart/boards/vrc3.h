#pragma once
// Konami VRC3 (board 73): one switchable 16 KiB PRG bank and a 16-bit (or 8-bit) CPU-cycle IRQ
// counter that counts up and reloads on overflow.
#include "base/types.h"

namespace tw {

void vrc3_power_on();
// A write to $8000-$FFFF.
void vrc3_write(u16 address, u8 value);
void vrc3_cpu_cycle();

}  // namespace tw
