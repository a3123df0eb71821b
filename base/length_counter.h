#pragma once
// The length counter's load table of the 2A03's sound channels; cartridge sound units with length
// counters (the MMC5's pulses) share it.
#include "base/types.h"

namespace tw {

// The length count a write of `value` to a channel's fourth register loads (bits 3-7 index the table).
inline u8 length_count_for(u8 value) {
  constexpr u8 kLengthTable[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                   12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
  return kLengthTable[value >> 3];
}

}  // namespace tw
