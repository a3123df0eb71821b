#pragma once
// Pacing of a headless run to the console's frame rate (--realtime).
#include <ctime>

namespace tw {

struct FramePacer {
  timespec target;  // when the frame just run is due to end
};

void start_pacing(FramePacer& pacer);

// Advances the target by one frame period and waits for it: sleeping while more than 2 ms remain
// (waking 1 ms early), spinning for the rest, so frames end on time without burning a core.
void pace_frame(FramePacer& pacer, double frame_period_s);

}  // namespace tw
