#pragma once
// The Irem latch boards: TAM-S1 (97), whose latch switches the 16 KiB bank at $C000 below a
// fixed last bank, and LROG017 (77), with 2 KiB of CHR ROM beside 6 KiB of CHR RAM.
#include "base/types.h"

namespace tw {

void irem_latch_power_on();
// A write to $8000-$FFFF.
void irem_latch_write(u16 address, u8 value);

}  // namespace tw
