#pragma once
// The Namco 163's sound unit: up to eight wavetable channels whose registers and 4-bit samples
// share 128 bytes of sound RAM (the cartridge's internal RAM). One channel is updated every 15
// CPU cycles, the last active one to channel 7 in turn, and the output holds the level of the
// channel updated last.
#include "base/types.h"

namespace tw {

void namco163_audio_cpu_cycle();
double namco163_audio_sample();

}  // namespace tw
