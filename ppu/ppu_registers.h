#pragma once
// The eight CPU-visible registers at $2000-$2007 and the I/O latch behind them.
#include "base/types.h"
#include "ppu/ppu_state.h"

namespace tw {

// About twenty frames of dots: how long a latch bit holds without being refreshed.
constexpr u64 kIoDecayDots = 1786830;

// Refreshes the latch bits of `mask`: their deadlines move to the clock plus the decay time.
void refresh_io_bits(u8 mask);
// Clears the bits whose deadline is the clock and moves the cache to the next deadline.
void decay_due_io_bits();

// Once per dot begin: the clock runs while the latch holds a 1 bit; the deadlines are looked at
// only when the clock meets the cached nearest one.
inline void io_latch_decay() {
  if (!ppu.io_bus) return;
  if (++ppu.io_decay_clock == ppu.io_decay_next) decay_due_io_bits();
}

// The same for `count` dot begins at once.
inline void io_latch_decay_dots(u32 count) {
  if (!ppu.io_bus) return;
  if (ppu.io_decay_clock + count < ppu.io_decay_next) {
    ppu.io_decay_clock += count;
    return;
  }
  for (; count; --count) io_latch_decay();
}

// The $2005 update, made into t and fine_x without touching the write toggle.
void apply_scroll_write(u8 value);

// Countdowns of a pending $2001 write.
void run_mask_countdowns();
// Every full dot begin.
inline void commit_mask_write() {
  if (ppu.w2001_delay | ppu.w2001_oam_delay | ppu.w2001_emph_delay) run_mask_countdowns();
}

}  // namespace tw
