#pragma once
// Irem G-101 (board 32) and H3001 (board 65): two 8 KiB PRG registers with the fixed
// second-last bank swappable between $8000 and $C000, eight 1 KiB CHR banks; the H3001 adds a
// 16-bit down counter clocked by every CPU cycle.
#include "base/types.h"

namespace tw {

void irem_g101_power_on();
// A write to $8000-$FFFF.
void irem_g101_write(u16 address, u8 value);
// H3001's counter.
void irem_h3001_cpu_cycle();

}  // namespace tw
