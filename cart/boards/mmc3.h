#pragma once
// MMC3 (board 4) and its wirings TxSROM (118: CHR register bit 7 drives CIRAM A10) and TQROM
// (119: CHR register bit 6 selects 8 KiB of CHR RAM beside the CHR ROM). The IRQ counter is the
// shared PPU A12 counter.
#include "base/types.h"

namespace tw {

void mmc3_power_on();
// A write to $8000-$FFFF.
void mmc3_write(u16 address, u8 value);
// TxSROM: nametable page (0 or 0x400) of a $2000-$3EFF address.
u16 txsrom_nametable_page(u16 address);

}  // namespace tw
