#pragma once
// The window's shortcuts (the seven of the launcher's page, then rewind): their order in the bindings and the names the
// settings file gives them.
namespace tw {

enum Shortcut : int {
  kShortcutDisk,
  kShortcutMenu,
  kShortcutFastForward,
  kShortcutScreenshot,
  kShortcutFullscreen,
  kShortcutSaveState,
  kShortcutLoadState,
  kShortcutRewind,  // held: the game steps back through its history
  kShortcutCount
};

// "disk", "menu", "fast_forward", "screenshot", "fullscreen", "save_state", "load_state", "rewind".
const char* shortcut_name(int shortcut);
// What the launcher and the runtime menu call them: "Disk (show / swap side)", "Menu", ...
const char* shortcut_label(int shortcut);

}  // namespace tw
