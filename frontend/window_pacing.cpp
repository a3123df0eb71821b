#include "frontend/window_pacing.h"

#include <SDL.h>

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

bool advance_deadline(Pacing& pacing, u64 now, bool free_running) {
  if (free_running) {
    pacing.deadline = now;
    return false;
  }
  pacing.deadline += pacing.period;
  if (pacing.deadline > now) return true;
  if (now - pacing.deadline > pacing.frequency >> 2) pacing.deadline = now;
  return false;
}

void wait_for_deadline(const Pacing& pacing, u64 now) {
  const u64 milliseconds = (pacing.deadline - now) * 1000 / pacing.frequency;
  if (milliseconds > 1) SDL_Delay(Uint32(milliseconds - 1));
  while (SDL_GetPerformanceCounter() < pacing.deadline) {
  }
}

}  // namespace tw
