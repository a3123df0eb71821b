#pragma once
// The Sunsoft 5B's sound unit (an AY-3-8910 relative): three square channels, one noise source
// and one envelope, reached through the FME-7's $C000 address and $E000 data ports.
#include "base/types.h"

namespace tw {

// Board reset: the noise generator's shift register starts at 1.
void sunsoft5b_power_on();
// A write to the data port, to the register the address port selects.
void sunsoft5b_write(u8 value);
void sunsoft5b_cpu_cycle();
double sunsoft5b_sample();

}  // namespace tw
