#pragma once
// Camerica boards: the BF909x latch (71) and the Quattro multicart (232).
#include "base/types.h"

namespace tw {

// Board 71: `latch` holds the 16 KiB bank at $8000; $C000 is the last 16 KiB.
void camerica_power_on();
// A write to $8000-$FFFF.
void camerica_write(u16 address, u8 value);

// Board 232: `reg`[0] holds the outer 64 KiB block (as a 16 KiB bank number), `reg`[1] the
// inner bank.
void quattro_power_on();
// A write to $8000-$FFFF.
void quattro_write(u16 address, u8 value);

}  // namespace tw
