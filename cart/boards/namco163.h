#pragma once
// Namco 163 (board 19) and its sound-less relatives 175 and 340 (board 210, submappers 1 and 2):
// eight 1 KiB CHR registers, three 8 KiB PRG registers with the last 8 KiB fixed. The 163 adds
// nametable registers that pick nametable RAM or CHR ROM for each quadrant (and for pattern
// windows), a work RAM write protect, a 15-bit CPU-cycle IRQ counter and the sound RAM port of
// the sound unit (cart/boards/namco163_audio.h).
#include "base/types.h"

namespace tw {

void namco163_power_on();
bool namco163_write(u16 address, u8 value);
// The sound RAM port and the IRQ counter, $4800-$5FFF.
bool namco163_read(u16 address, u8& value);
// The sound unit and the IRQ counter.
void namco163_cpu_cycle();
// Nametable quadrants mapped to CHR ROM: read from it, writes go nowhere.
bool namco163_nametable_read(u16 address, u8 strobe, u8& value);
bool namco163_nametable_write(u16 address, u8 value);
u16 namco163_nametable_page(u16 address);
u64 namco163_hash_step(u64 h);

}  // namespace tw
