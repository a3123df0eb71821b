#pragma once
// The window's save-state slot: one state per game in the saves folder beside the executable, saved
// and loaded by the save-state and load-state shortcuts.
#include <string>

#include "base/types.h"

namespace tw {

// Each prints "[cyc state] f=%ld STATE SAVED" (or NOT SAVED, LOADED, NOT LOADED, then ": " and the
// reason), shows the same title with the reason as the window's toast from `now_ms` on, and returns
// whether it succeeded. A load brings the machine's frame counter with it.
bool save_state_slot(const std::string& image_path, i32 frame_number, u32 now_ms);
bool load_state_slot(const std::string& image_path, i32 frame_number, u32 now_ms);

}  // namespace tw
