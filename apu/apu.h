#pragma once
#include <cstdio>

#include "core/types.h"

namespace tw {

void apu_power_on();
// One CPU cycle of the audio unit, the controller ports first.
void apu_clock();

void write_apu_state_lines(std::FILE* out);
u64 apu_hash_step(u64 h);

}  // namespace tw
