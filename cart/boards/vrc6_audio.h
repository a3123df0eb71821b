#pragma once
// The VRC6's sound unit: two pulse channels with sixteen-step duty cycles and a sawtooth built
// from an accumulator, each with a 12-bit period, and one control register that halts all three
// or shortens their periods.
#include <cstdio>

#include "base/types.h"

namespace tw {

// After the board's registers are cleared: the pulses start at the top of their cycle.
void vrc6_audio_power_on();
// Register r (0-2) of channel c (0 pulse 1, 1 pulse 2, 2 sawtooth).
void vrc6_audio_write(u32 channel, u32 index, u8 value);
// $9003.
void vrc6_audio_control(u8 value);
void vrc6_audio_cpu_cycle();
double vrc6_audio_sample();
u64 vrc6_audio_hash_step(u64 h);
void vrc6_audio_state_lines(std::FILE* out);

}  // namespace tw
