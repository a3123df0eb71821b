#pragma once
// Presses of the console's reset button due at given frames, from --reset-at and the RESET lines of
// input scripts. They wait here in frame order until the run reaches their frame.
#include <vector>

namespace tw {

extern std::vector<long> reset_schedule;

void schedule_reset_press(long frame_number);

// Drops the presses of frames before `first_frame` (a run that continues from a saved state).
void skip_reset_presses_before(long first_frame);

// Before frame t runs: presses the button when a press is due by then. Presses due at the same
// frame are one press.
void press_due_reset_button(long t);

}  // namespace tw
