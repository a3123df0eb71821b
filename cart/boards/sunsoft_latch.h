#pragma once
// The Sunsoft latch boards: Sunsoft-1 (184: two 4 KiB CHR banks from a register at $6000-$7FFF,
// PRG fixed) and Sunsoft-2 on the Sunsoft-3 board (89: PRG, CHR and one-screen mirroring) or on
// the Sunsoft-3R board (93: PRG and a CHR RAM enable), whose latch shares the data bus with the
// ROM.
#include "base/types.h"

namespace tw {

void sunsoft_latch_power_on();
bool sunsoft_latch_write(u16 address, u8 value);
// Board 93 with CHR RAM disabled: the pattern bus floats to the low byte of the address.
u8 sunsoft2_pattern_fetch(u16 address);

}  // namespace tw
