#pragma once
// Taito X1-005 (boards 80 and 207) and X1-017 (boards 82 and 552): registers at $7EF0-$7EFF for
// two 2 KiB and four 1 KiB CHR banks and three 8 KiB PRG banks, and on-chip work RAM that
// answers only while its enable registers hold their unlock values.
#include "base/types.h"

namespace tw {

void taito_x1_power_on();
// Any CPU write at $4020 and above; true when it reached a register.
bool taito_x1_write(u16 address, u8 value);
// $4020-$7FFF: the X1-005's work RAM; true when it drove the bus.
bool taito_x1_read(u16 address, u8& value);
// Whether the work RAM answers at an address of $6000-$7FFF.
bool taito_x1_wram_answers(u16 address);
// Board 207: bit 7 of the first 2 KiB register is CIRAM A10 for $2000-$27FF, of the second for
// $2800-$2FFF.
u16 taito_x1_005_nametable_page(u16 address);

}  // namespace tw
