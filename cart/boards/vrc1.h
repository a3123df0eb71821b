#pragma once
// Konami VRC1 (board 75): three switchable 8 KiB PRG banks and two 4 KiB CHR banks whose fifth
// bit sits in the mirroring register.
#include "base/types.h"

namespace tw {

void vrc1_power_on();
// A write to $8000-$FFFF.
void vrc1_write(u16 address, u8 value);

}  // namespace tw
