/*
 * Maps a Shortcut index to its settings-file name through a table in enum order; the index is not
 * range-checked.
 */
#include "frontend/shortcut_keys.h"

namespace tw {

namespace {

constexpr const char* kShortcutNames[kShortcutCount] = {
    "disk", "menu", "fast_forward", "screenshot", "fullscreen", "save_state", "load_state",
};

}  // namespace

const char* shortcut_name(int shortcut) { return kShortcutNames[shortcut]; }

}  // namespace tw
