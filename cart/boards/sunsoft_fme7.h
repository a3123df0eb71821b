#pragma once
// Sunsoft FME-7 (board 69): a command register and a parameter register reach eight 1 KiB CHR
// banks, three 8 KiB PRG banks before the fixed last one, the $6000-$7FFF window (a ROM bank or
// banked work RAM), mirroring and a 16-bit CPU-cycle down counter. $C000/$E000 are the 5B sound
// unit's address and data ports (cart/boards/sunsoft5b_audio.h).
#include <cstdio>

#include "base/types.h"

namespace tw {

void fme7_power_on();
bool fme7_write(u16 address, u8 value);
// $6000-$7FFF while it maps a ROM bank.
bool fme7_read(u16 address, u8& value);
// The IRQ counter and the 5B sound unit.
void fme7_cpu_cycle();
u64 fme7_hash_step(u64 h);
void fme7_state_lines(std::FILE* out);

}  // namespace tw
