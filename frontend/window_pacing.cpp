/*
 * Keeps the window loop on the emulated frame rate in counter ticks. start_pacing turns the frame
 * length into a period, advance_deadline moves the deadline each pass, paced_period adjusts the
 * period by the sound queue's excess, and wait_for_deadline holds the loop until the deadline;
 * skip_presentation reads the same deadline.
 */
#include "frontend/window_pacing.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace tw {

Pacing start_pacing(double frame_seconds, u64 frequency, u64 now) {
  return {frequency, u64(double(frequency) * frame_seconds), now, 0};
}

bool skip_presentation(const Pacing& pacing, const PassTiming& timing, u64 now) {
  if (!timing.vsync_active) return false;
  if (timing.fast || timing.uncapped) return true;
  if (timing.halted || now < pacing.deadline) return false;
  return now - pacing.deadline >= pacing.period && now - pacing.last_present < 6 * pacing.period;
}

u64 paced_period(const Pacing& pacing, double excess_seconds) {
  constexpr double kWorkOffSeconds = 2.0;
  constexpr double kMaxChange = 0.01;
  const double change = std::clamp(excess_seconds / kWorkOffSeconds, -kMaxChange, kMaxChange);
  // Example: period 1,000,000 and excess -0.05 s give change -0.025, clamped to -0.01, so the
  // period becomes 990,000.
  return u64(std::llround(double(pacing.period) * (1.0 + change)));
}

bool advance_deadline(Pacing& pacing, u64 now, bool free_running, u64 period, bool restart) {
  if (free_running || restart) {
    pacing.deadline = now;
    return false;
  }
  pacing.deadline += period;
  if (pacing.deadline > now) return true;
  if (now - pacing.deadline > pacing.frequency >> 2) pacing.deadline = now;
  return false;
}

void wait_for_deadline(const Pacing& pacing, u64 now) {
  // The caller must ensure deadline > now, as when advance_deadline returned true. Sleeping one
  // millisecond short leaves any oversleep of SDL_Delay to the spin.
  const u64 milliseconds = (pacing.deadline - now) * 1000 / pacing.frequency;
  if (milliseconds > 1) SDL_Delay(Uint32(milliseconds - 1));
  while (SDL_GetPerformanceCounter() < pacing.deadline) {
  }
}

}  // namespace tw
