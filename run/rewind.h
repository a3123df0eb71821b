#pragma once
// Rewinding: the machine goes back to an earlier frame through the kept history and the recorded input.
#include <span>

#include "run/input_recording.h"
#include "run/state_history.h"

namespace tw {

// Puts the machine back to frame `target` (frames completed): the newest kept state at or before it,
// then the recorded input replayed up to it, with the run's observers muted (run/frames_aside.h). The
// states after `target` and the input from `target` on are forgotten; play goes on from there.
// False with the reason, the machine unchanged, when no kept state is that old or `target` lies ahead.
bool rewind_to(StateHistory& history, InputRecording& recording, long target, std::span<char> error);

}  // namespace tw
