#pragma once
// The MMC5's sound unit: two pulse channels like the console's own (without sweeps), with length
// counters and envelopes clocked by a divider of their own, and the 8-bit PCM channel whose
// register side lives with the board (cart/boards/mmc5.cpp).
#include "base/types.h"

namespace tw {

// $5000-$5007 and $5015.
void mmc5_audio_write(u16 address, u8 value);
// $5015: bit n set while pulse n's length counter runs.
u8 mmc5_audio_status();
void mmc5_audio_cpu_cycle();
double mmc5_audio_sample();

}  // namespace tw
