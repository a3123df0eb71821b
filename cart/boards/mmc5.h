#pragma once
// MMC5 (board 5): four PRG modes over ROM and work RAM, four CHR modes with a separate
// background set for 8x16 sprites, 1 KiB ExRAM as nametable, extended attributes or plain RAM,
// fill mode, a vertical split, a scanline IRQ found by watching the PPU's fetches, a multiplier,
// the MMC5A timer and the PCM channel's registers. The pulse channels and the sound output are
// cart/boards/mmc5_audio.h.
#include "base/types.h"

namespace tw {

void mmc5_power_on();

// --- CPU side ---------------------------------------------------------------------------------

// Registers and ExRAM in $5000-$5FFF; false leaves work RAM or open bus to the framework.
bool mmc5_read(u16 address, u8& value);
// Every write the board sees, including $2000 and $2001; false leaves $6000-$7FFF to the
// framework's work RAM window.
bool mmc5_write(u16 address, u8 value);
void mmc5_read_notify(u16 address, u8 value);
void mmc5_cpu_cycle();
bool mmc5_irq();

// --- PPU side ---------------------------------------------------------------------------------

u8 mmc5_pattern_fetch(u16 address);
void mmc5_fetch_done(u8 strobe);
bool mmc5_nametable_read(u16 address, u8 strobe, u8& value);
bool mmc5_nametable_write(u16 address, u8 value);
// Nametable RAM page (0 or 0x400) of a quadrant mapped to nametable RAM.
u16 mmc5_nametable_page(u16 address);

u64 mmc5_hash_step(u64 h);

}  // namespace tw
