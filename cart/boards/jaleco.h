#pragma once
// The Jaleco latch boards: JF-17 (72) and JF-19 (92), which switch on rising register bits;
// JF-13 (86), JF-10 (101) and JF-11/14 (140) with their latch in $6000-$7FFF; and the
// Irem 74HC161 / Jaleco JF-16 (78).
#include "base/types.h"

namespace tw {

void jaleco_power_on();
// Any CPU write at $4020 and above; true when the board's latch took it.
bool jaleco_write(u16 address, u8 value);

}  // namespace tw
