/*
 * Holds the audio unit's held-back cycle count and quiet allowance.
 */
#include "apu/apu_catch_up.h"

namespace tw {

ApuLag apu_lag;

void apu_forget_lag() { apu_lag = {}; }

}  // namespace tw
