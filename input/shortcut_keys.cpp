/*
 * Maps each Shortcut value to its settings-file name and its on-screen label by indexing two
 * arrays kept in the enum's order.
 */
#include "input/shortcut_keys.h"

namespace tw {

namespace {

// Entries must follow the Shortcut enum's order. Sizing by kShortcutCount rejects an over-long
// list at compile time, but a short one would leave null pointers at the end.
constexpr const char* kShortcutNames[kShortcutCount] = {
    "disk",   "menu",   "fast_forward",  "screenshot", "fullscreen", "save_state", "load_state",
    "rewind", "pause",  "frame_advance", "slot_1",     "slot_2",     "slot_3",     "slot_4",
    "slot_5", "slot_6", "slot_7",        "slot_8",     "slot_9",     "slot_10",
};

constexpr const char* kShortcutLabels[kShortcutCount] = {
    "Disk (show / swap side)",
    "Menu",
    "Fast-forward (hold)",
    "Screenshot",
    "Fullscreen",
    "Save state",
    "Load state",
    "Rewind (hold)",
    "Pause",
    "Frame advance (paused)",
    "State slot 1",
    "State slot 2",
    "State slot 3",
    "State slot 4",
    "State slot 5",
    "State slot 6",
    "State slot 7",
    "State slot 8",
    "State slot 9",
    "State slot 10",
};

}  // namespace

// Neither lookup checks its argument, so callers must pass 0..kShortcutCount-1.
const char* shortcut_name(int shortcut) { return kShortcutNames[shortcut]; }
const char* shortcut_label(int shortcut) { return kShortcutLabels[shortcut]; }

}  // namespace tw
