#pragma once
// The two DMA units that take the CPU's bus: sprite DMA ($4014 to the PPU's $2004) and the sample
// fetches of the delta-modulation channel. Their state lives in the audio unit's record.
#include "base/types.h"

namespace tw {

// One cycle of DMA, run by the bus engine in place of a CPU read while a unit wants the bus.
void dma_cycle();

}  // namespace tw
