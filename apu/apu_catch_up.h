#pragma once
// Catch-up of the audio unit: while its cycles only count (see apu_quiet_cycles) the bus engine
// holds them back, and every access that can see the unit (its registers, the controller ports)
// runs them first, all at once.
#include "apu/apu.h"
#include "base/types.h"

namespace tw {

struct ApuLag {
  u32 deferred;  // cycles held back
  u32 quiet;     // how many cycles from the unit's own position may be held back
};
extern ApuLag apu_lag;

// Holds back one more cycle; false when it would not be a quiet one.
inline bool apu_defer() {
  if (apu_lag.deferred >= apu_lag.quiet) return false;
  ++apu_lag.deferred;
  return true;
}

// Runs the held-back cycles; afterwards nothing more is held until the bus engine has looked ahead
// again, since whoever caught the unit up may be about to change it.
inline void apu_catch_up() {
  const u32 count = apu_lag.deferred;
  apu_lag = {};
  if (count) apu_run_quiet_cycles(count);
}
// After a cycle the unit ran itself: how far it may now fall behind.
inline void apu_look_ahead() {
  if (apu_lag.deferred == 0) apu_lag.quiet = apu_quiet_cycles();
}
// Drops what is held back, for a record that is being replaced as a whole.
void apu_forget_lag();

}  // namespace tw
