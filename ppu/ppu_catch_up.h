#pragma once
// Catch-up: between the points at which anyone can observe it, the picture unit runs behind the
// master clock and later catches up in bulk. The bus engine hands it its half-steps; they are only
// held back while they are certain to change nothing the CPU samples on its own (the NMI output, the
// frame's stop signals), and every access that can see the unit (its registers, the board, the
// controller port with a Zapper) catches it up first. Results are those of the step-by-step path.
#include "base/types.h"

namespace tw {

struct PpuLag {
  u32 deferred;    // half-steps handed over but not run yet
  u32 unobserved;  // how many half-steps from the unit's own position may be held back
  u8 next_is_end;  // the first deferred half-step is a dot end
};
extern PpuLag ppu_lag;

// Holds back `half_steps` more, the first of them a dot end when `starts_with_end`; false (nothing
// held) when they would reach a point where the unit can be observed.
inline bool ppu_defer(u32 half_steps, bool starts_with_end) {
  const u32 total = ppu_lag.deferred + half_steps;
  if (total > ppu_lag.unobserved) return false;
  if (ppu_lag.deferred == 0) ppu_lag.next_is_end = starts_with_end;
  ppu_lag.deferred = total;
  return true;
}

void ppu_run_half_steps(u32 count, bool first_is_end);
// Runs the held-back half-steps; afterwards nothing more is held until the bus engine has looked
// ahead again, since whoever caught the unit up may be about to change it.
inline void ppu_catch_up() {
  const PpuLag lag = ppu_lag;
  ppu_lag = {};
  if (lag.deferred) ppu_run_half_steps(lag.deferred, lag.next_is_end);
}
// How many half-steps from the unit's own position may be held back.
u32 ppu_unobserved_half_steps();
// After a bus cycle that ran its half-steps itself: how far the unit may now fall behind.
inline void ppu_look_ahead() {
  if (ppu_lag.deferred == 0) ppu_lag.unobserved = ppu_unobserved_half_steps();
}
// Drops what is held back, for a record that is being replaced as a whole.
void ppu_forget_lag();

}  // namespace tw
