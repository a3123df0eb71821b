#pragma once
// Board 218, the single-chip board: PRG ROM and nothing else. The console's nametable RAM answers
// every PPU access below $3F00, so it is the pattern memory as well; one PPU address line drives its
// A10, chosen by the header's mirroring bits (bit 3 here means "one-screen", not four-screen).
#include "base/types.h"

namespace tw {

void single_chip_power_on();
u16 single_chip_nametable_page(u16 address);

}  // namespace tw
