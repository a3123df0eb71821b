#pragma once
// The VRC7's sound unit as the board sees it: the register address and data ports, the register
// file, the divider from the CPU clock to the FM core's output rate (cart/boards/vrc7_fm.h), and
// the sound reset bit of $E000.
#include <cstdio>

#include "base/types.h"

namespace tw {

// Board reset: a fresh core, an empty register file.
void vrc7_audio_power_on();
// $9010 (with A5 clear) and $9030 (with A5 set).
void vrc7_audio_address(u8 value);
void vrc7_audio_data(u8 value);
// After a write to $E000; `previous` is the control value before it.
void vrc7_audio_control_written(u8 previous, u8 value);
void vrc7_audio_cpu_cycle();
double vrc7_audio_sample();
u64 vrc7_audio_hash_step(u64 h);
void vrc7_audio_state_lines(std::FILE* out);

}  // namespace tw
