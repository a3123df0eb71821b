#pragma once
// The disk drive as the window's users reach it: the disk shortcut, the runtime menu's rows and the
// debug server, the drive's per-frame work, and the disk toast. Everything runs on the clock of the
// emulated frames, the one input scripts use, so a session replays as it was played.
#include <string>

#include "base/types.h"
#include "present/disk_toast.h"

namespace tw {

// The disk key machine's time for the window's current frame, in milliseconds.
double window_disk_ms();

// Before each emulated frame of a disk image: the scheduled disk events due, then the disk key
// machine's tick.
void window_disk_frame_start();
// The disk shortcut's action; nothing for a cartridge.
void press_disk_shortcut();
// The disk loads at full speed this frame: no pacing, no sound queued.
bool window_disk_turbo();

// A user's eject, insert and choice of a side at the window's frame; false when the drive refused.
bool window_disk_eject();
bool window_disk_insert(int side);
bool window_disk_choose(int side);

// The two options of the high-level disk layer, in the order of the menu's rows.
enum DiskOption : int { kDiskOptionAutoSwap = 0, kDiskOptionFastLoad = 1, kDiskOptionCount };

// Stores an option's value (1 on, 0 off, -1 the game's default) in the settings and hands it to the
// disk layer as the settings' choice; with `toggle` also as the runtime toggle, which outranks the
// command line and the environment.
void set_disk_option(int option, int value, bool toggle);
// The option's value as the settings keep it.
int disk_option_setting(int option);

// The same at the window's current frame.
DiskToastText disk_toast_text();

}  // namespace tw
