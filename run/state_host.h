#pragma once
// Run control's section of save states: the frame at which a run continues, and the state of the
// disk action machine, kept for the disk system.
namespace tw {

// Start-up, for window and headless runs alike.
void register_run_state_host();

// The frame at which a run continues after the last state that was applied.
long state_continue_frame();

}  // namespace tw
