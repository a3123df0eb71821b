#pragma once
// Latch boards of the unlicensed makers: Color Dreams (11, 144), NINA-003/006 (79), Sachen
// (146, 148), HES (113), J87 (87), Crazy Climber (180) and Caltron 6-in-1 (41).
#include "base/types.h"

namespace tw {

// Boards with one latch: every bank comes from `latch`.
void unlicensed_latch_power_on();
// Any CPU write at $4020 and above; true when the latch heard it.
bool unlicensed_latch_write(u16 address, u8 value);

// Caltron 6-in-1: `prg` holds the address-latched outer register ($6000-$67FF), `chr0` the
// CHR low bits written to $8000-$FFFF.
void caltron_power_on();
bool caltron_write(u16 address, u8 value);

}  // namespace tw
