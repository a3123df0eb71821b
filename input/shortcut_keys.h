#pragma once
// The window's shortcuts (the seven of the launcher's page, then rewind, pause, frame advance and the ten state
// slots): their order in the bindings and the names the settings file gives them.
namespace tw {

enum Shortcut : int {
  kShortcutDisk,
  kShortcutMenu,
  kShortcutFastForward,
  kShortcutScreenshot,
  kShortcutFullscreen,
  kShortcutSaveState,
  kShortcutLoadState,
  kShortcutRewind,        // held: the game steps back through its history
  kShortcutPause,         // stops the game until pressed again
  kShortcutFrameAdvance,  // while paused: runs one frame
  kShortcutSlot1,         // picks state slot 1; the nine after it pick slots 2..10
  kShortcutSlot10 = kShortcutSlot1 + 9,
  kShortcutCount
};

// "disk", "menu", "fast_forward", "screenshot", "fullscreen", "save_state", "load_state", "rewind", "pause",
// "frame_advance", "slot_1" .. "slot_10".
const char* shortcut_name(int shortcut);
// What the launcher and the runtime menu call them: "Disk (show / swap side)", "Menu", ...
const char* shortcut_label(int shortcut);

}  // namespace tw
