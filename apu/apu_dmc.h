#pragma once
// The delta-modulation channel: its registers, the output unit, and the points where it asks the
// DMA unit for a sample byte.
#include "base/types.h"

namespace tw {

// $4010-$4013.
void write_dmc_register(u16 address, u8 value);
// $4015 bit 4, with its delayed effects that depend on the cycle kind and the timer's phase.
void write_dmc_enable(u8 value);
// Put cycles: the delayed first fetch of a sample started while the reader was idle.
void count_dmc_start_delay();
// Get cycles: the output unit, which asks for the next byte when an output cycle begins, then the
// fetch cooldown.
void clock_dmc_output();
// `gets` get cycles of the output unit at once, while the sample reader is idle.
void run_dmc_output(u32 gets);
// Every cycle: the delayed effect of a $4015 write on the playing flag.
void count_dmc_enable_delay();

}  // namespace tw
