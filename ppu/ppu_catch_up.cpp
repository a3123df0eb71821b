#include "ppu/ppu_catch_up.h"

#include "base/console.h"
#include "cart/mapper.h"
#include "ppu/ppu.h"
#include "ppu/ppu_state.h"

namespace tw {

PpuLag ppu_lag;

namespace {

constexpr u32 kDotsPerLine = 341;
// The odd-frame skip can make a frame one dot shorter than the count below; one dot more of
// margin keeps the count on the safe side.
constexpr u32 kMarginDots = 2;

// Held back only where nothing outside the unit depends on its exact position: NTSC without extra
// scanlines (the audio unit stands still during those), and a board that learns nothing from the
// unit that the CPU could see before its next access to the board.
bool catch_up_possible() {
  if (exact_steps || region.region != kNtsc || extra.scanlines) return false;
  return board_hides_ppu_timing();
}

// Dot begins from the next one up to, not including, the begin that enters `line`'s `dot`.
u32 dot_begins_before(u32 position, u16 line, u16 dot, u32 frame_dots) {
  const u32 target = line * kDotsPerLine + dot;
  return (target + frame_dots - position - 1) % frame_dots;
}

}  // namespace

// Half-steps before the next point at which the NMI output or the frame's signals can change: the
// vertical-blank set (line 241 from dot 0), its clear on the pre-render line, the hook line.
u32 ppu_unobserved_half_steps() {
  if (!catch_up_possible() || !vblank_latch_at_rest()) return 0;
  const u32 frame_dots = (prerender_line() + 1u) * kDotsPerLine;
  const u32 position = ppu.scanline * kDotsPerLine + ppu.dot;
  u32 dots = dot_begins_before(position, kVblankLine, 0, frame_dots);
  const u32 clear = dot_begins_before(position, prerender_line(), 1, frame_dots);
  if (clear < dots) dots = clear;
  if (ppu_hook_line >= 0) {
    const u32 hook = dot_begins_before(position, u16(ppu_hook_line), 0, frame_dots);
    if (hook < dots) dots = hook;
  }
  return dots > kMarginDots ? 2 * (dots - kMarginDots) : 0;
}

void ppu_run_half_steps(u32 count, bool first_is_end) {
  if (first_is_end) {
    ppu_dot_end();
    --count;
  }
  ppu_run_dots(count >> 1);
  if (count & 1) ppu_dot_begin();
}

void ppu_forget_lag() { ppu_lag = {}; }

}  // namespace tw
