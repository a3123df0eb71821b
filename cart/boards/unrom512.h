#pragma once
// Board 30, UNROM 512: a 16 KiB PRG bank at $8000 with the last one fixed at $C000, 8 KiB banks of up
// to 32 KiB of CHR RAM, and the nametables the header's bits 3 and 0 name: horizontal, vertical, a
// one-screen page from the register's bit 7, or four screens in the last 8 KiB of CHR RAM. With the
// battery bit the PRG is a flash chip written through $8000-$BFFF, and the register is at $C000-$FFFF.
#include "base/types.h"

namespace tw {

void unrom512_power_on();
bool unrom512_write(u16 address, u8 value);
bool unrom512_nametables_in_chr_ram();
bool unrom512_nametable_read(u16 address, u8 strobe, u8& value);
bool unrom512_nametable_write(u16 address, u8 value);

}  // namespace tw
