#pragma once
// The window's seven shortcuts: their order in the bindings and the names the settings file gives them.
namespace tw {

enum Shortcut : int {
  kShortcutDisk,
  kShortcutMenu,
  kShortcutFastForward,
  kShortcutScreenshot,
  kShortcutFullscreen,
  kShortcutSaveState,
  kShortcutLoadState,
  kShortcutCount
};

// "disk", "menu", "fast_forward", "screenshot", "fullscreen", "save_state", "load_state".
const char* shortcut_name(int shortcut);

}  // namespace tw
