#pragma once
// Pacing of the window loop to the console's frame rate on the high-resolution counter: a deadline
// that advances one frame period per pass, frames dropped from presentation to catch up with vertical
// sync, and a restart of the schedule after a stall. While the sound device plays, its clock sets the
// pace instead: the counter and the device's clock never quite agree, and a queue that drifts empty
// plays gaps, one that drifts full drops samples.
#include "base/types.h"

namespace tw {

struct Pacing {
  u64 frequency;     // counter ticks per second
  u64 period;        // ticks per emulated frame
  u64 deadline;      // when the next pass may start
  u64 last_present;  // counter value right after the last presentation; 0 before the first
};

// What decides a pass's presentation and pacing.
struct PassTiming {
  bool halted;        // no frame ran: the window waits for focus
  bool fast;          // fast-forward held
  bool uncapped;      // no pacing at all
  bool vsync_active;  // presenting waits for the display
};

Pacing start_pacing(double frame_seconds, u64 frequency, u64 now);
// True when this pass's picture is dropped: the loop is a whole period behind under vertical sync
// (never more than six periods in a row), or it runs free while vertical sync cannot be switched off.
bool skip_presentation(const Pacing& pacing, const PassTiming& timing, u64 now);
// The period of the next pass: the frame period, longer while the sound device's queue holds more than
// its cushion and shorter while it holds less (`excess_seconds`, audio_queue_excess), so that an excess
// is worked off in about two seconds (10 ms more: a period 0.5 % longer), by at most 1 % of the period:
// too little to see in the frames' pace, and more than any sound device's clock is off.
u64 paced_period(const Pacing& pacing, double excess_seconds);
// Moves the deadline by `period` for the pass that ended at counter value `now`; true when the caller
// must wait for it. A free-running loop starts each pass at once. A late loop runs passes back to back
// to catch up, unless it is more than a quarter second late or `restart` (the sound device started
// playing on its cushion, which is all the catching up the sound needs): then the schedule restarts
// from now.
bool advance_deadline(Pacing& pacing, u64 now, bool free_running, u64 period, bool restart);
// Sleeps until a millisecond before the deadline, then spins on the counter until it is reached.
void wait_for_deadline(const Pacing& pacing, u64 now);

}  // namespace tw
