#pragma once
// The discrete-logic boards: one latch at $8000-$FFFF that selects PRG and CHR banks.
#include "base/types.h"

namespace tw {

// Boards 0, 2, 3, 7, 13, 34 (BNROM), 66 and 94.
void discrete_power_on();
// A write to $8000-$FFFF.
void discrete_write(u16 address, u8 value);

// Board 34 is two wirings: BNROM's latch above, or the NINA-001's registers at $7FFD-$7FFF.
void board34_power_on();
bool board34_write(u16 address, u8 value);

}  // namespace tw
