#pragma once
// The window's save-state slot: one state per game in the saves folder beside the executable, saved
// and loaded by the save-state and load-state shortcuts.
#include <string>

#include "core/types.h"

namespace tw {

// Each prints "[cyc state] f=%ld STATE SAVED" (or NOT SAVED, LOADED, NOT LOADED, then ": " and the
// reason) and returns whether it succeeded. A load brings the machine's frame counter with it.
bool save_state_slot(const std::string& image_path, i32 frame_number);
bool load_state_slot(const std::string& image_path, i32 frame_number);

}  // namespace tw
