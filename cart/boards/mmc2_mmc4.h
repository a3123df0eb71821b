#pragma once
// MMC2 (board 9) and MMC4 (board 10): two CHR latches that switch 4 KiB banks when the PPU
// fetches the pattern rows of tiles $FD and $FE.
#include <cstdio>

#include "base/types.h"

namespace tw {

void mmc2_mmc4_power_on();
// A write to $8000-$FFFF.
void mmc2_mmc4_write(u16 address, u8 value);
// A pattern fetch; the latch it sets takes effect once the fetch is done.
void mmc2_mmc4_note_fetch(u16 address);
void mmc2_mmc4_fetch_done(u8 strobe);
// The fetch latch's state lines.
void mmc2_mmc4_state_lines(std::FILE* out);

}  // namespace tw
