#pragma once
// Run-ahead hides the game's own input lag: the picture shown is the one the machine will draw a few
// frames later if the controllers stay as they are now. The frames ahead run from a state saved in
// memory, the picture is taken, and the machine goes back to that state, so the real timeline, its
// sound and everything the run reports come only from the frames that really ran.
#include <span>
#include <vector>

#include "base/types.h"

namespace tw {

constexpr int kMaxRunAhead = 4;

struct RunAhead {
  int frames = 0;         // 0..kMaxRunAhead
  std::vector<u8> state;  // the real machine while the frames ahead run
  u64 runs = 0;           // pictures computed ahead
  double seconds = 0;     // spent saving, running ahead and loading, not on what the picture is used for
};

// Saves the machine and runs `frames` frames past it with the controller ports as they are. False with
// the reason when the state could not be saved; the machine is then as it was.
bool begin_run_ahead(RunAhead& ahead, std::span<char> error);
// Puts the real machine back. False with the reason when it could not be: the run must stop.
bool end_run_ahead(RunAhead& ahead, std::span<char> error);

// "run-ahead: %d frames, %llu pictures, %.3f ms each\n" when run-ahead was on.
void print_run_ahead_cost(const RunAhead& ahead);

}  // namespace tw
