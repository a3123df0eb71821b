#pragma once
// Board 185: CNROM whose CHR ROM answers only while its copy-protection check is met. `latch`
// holds the written value, `ppu_data_reads` counts $2007 reads for submapper 0.
#include "base/types.h"

namespace tw {

void cnrom_protect_power_on();
// A write to $8000-$FFFF.
void cnrom_protect_write(u16 address, u8 value);
void cnrom_protect_ppu_data_read();
u8 cnrom_protect_pattern_fetch(u16 address);

}  // namespace tw
