#pragma once
// Board 228, Active Enterprises: every bank comes from the address of a $8000-$FFFF write (kept
// in `reg`[0] low byte, `reg`[1] high byte) and the CHR low bits from its value (`latch`).
#include "base/types.h"

namespace tw {

void active_enterprises_power_on();
// A write to $8000-$FFFF.
void active_enterprises_write(u16 address, u8 value);

}  // namespace tw
