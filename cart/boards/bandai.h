#pragma once
// The Bandai FCG / LZ93D50 family: board 16 (FCG-1/2 registers at $6000, LZ93D50 at $8000, or
// both), 153 (BA-JUMP2: 512 KiB PRG through an outer bit, 8 KiB battery work RAM), 157 (Datach:
// CHR RAM, two serial EEPROMs and the barcode reader) and 159 (LZ93D50 with an X24C01). One
// 16-bit down counter raises the IRQ.
#include "base/types.h"

namespace tw {

void bandai_power_on();
void datach_power_on();
// Every CPU write the board hears; true when a register took it.
bool bandai_write(u16 address, u8 value);
// $4020-$7FFF: the EEPROM port (and the barcode on the Datach); true when the board drove the bus.
bool bandai_read(u16 address, u8& value);
void bandai_cpu_cycle();
// BA-JUMP2 and Datach: the PPU address quadrant selects the register whose bits they use.
void bandai_ppu_bus(u16 address);
// The Datach's barcode reader, after the shared register groups.
u64 datach_hash_step(u64 b);

}  // namespace tw
