#pragma once
// Where the picture unit stands, for the boards' traces, which print it beside their own counters.
#include "base/types.h"

namespace tw {

u16 ppu_scanline();
u16 ppu_dot();

}  // namespace tw
