#pragma once
// The discrete-logic boards: one latch at $8000-$FFFF that selects PRG and CHR banks.
#include "core/types.h"

namespace tw {

// Boards 0, 2, 3, 7, 13, 34 (BNROM; the NINA-001 is refused at load), 66 and 94.
void discrete_power_on();
// A write to $8000-$FFFF.
void discrete_write(u16 address, u8 value);

}  // namespace tw
