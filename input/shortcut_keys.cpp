#include "input/shortcut_keys.h"

namespace tw {

namespace {

constexpr const char* kShortcutNames[kShortcutCount] = {
    "disk", "menu", "fast_forward", "screenshot", "fullscreen", "save_state", "load_state", "rewind",
};

constexpr const char* kShortcutLabels[kShortcutCount] = {
    "Disk (show / swap side)", "Menu", "Fast-forward (hold)", "Screenshot", "Fullscreen", "Save state", "Load state",
    "Rewind (hold)",
};

}  // namespace

const char* shortcut_name(int shortcut) { return kShortcutNames[shortcut]; }
const char* shortcut_label(int shortcut) { return kShortcutLabels[shortcut]; }

}  // namespace tw
