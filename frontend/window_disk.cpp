/*
 * Turns game_window.frame_number into the disk clock's milliseconds and passes both to the disk
 * layer. Every entry point does nothing, or returns false, for a cartridge that is not a disk. The
 * two disk options live in the shared settings and are pushed to the high-level disk layer
 * whenever one changes.
 */
#include "frontend/window_disk.h"

#include "cart/cartridge.h"
#include "fds/disk_actions.h"
#include "fds/disk_sides.h"
#include "fds/fds_hle.h"
#include "frontend/settings.h"
#include "frontend/window_state.h"
#include "input/bindings.h"
#include "input/shortcut_keys.h"
#include "present/disk_toast.h"
#include "run/disk_schedule.h"

namespace tw {

namespace {

// Any option other than kDiskOptionAutoSwap selects fast_load.
i8& stored_option(int option) { return option == kDiskOptionAutoSwap ? settings.auto_swap : settings.fast_load; }

}  // namespace

double window_disk_ms() { return disk_clock_ms(game_window.frame_number); }

void window_disk_frame_start() {
  if (!cart.is_disk) return;
  disk_events_run(game_window.frame_number);
  disk_action_tick(window_disk_ms(), game_window.frame_number);
}

void press_disk_shortcut() {
  if (cart.is_disk) disk_action_press(window_disk_ms(), game_window.frame_number);
}

bool window_disk_turbo() { return cart.is_disk && fds_hle_fast_loading(); }

bool window_disk_eject() { return cart.is_disk && disk_eject(game_window.frame_number); }

bool window_disk_insert(int side) {
  // The sign is checked before the cast to u32, so -1 is refused instead of wrapping to a large
  // side.
  return cart.is_disk && side >= 0 && u32(side) < fds_side_count() && disk_insert(game_window.frame_number, u32(side));
}

bool window_disk_choose(int side) {
  if (!cart.is_disk || side < 0 || u32(side) >= fds_side_count()) return false;
  disk_action_choose(window_disk_ms(), game_window.frame_number, side);
  // True once the side is in range.
  return true;
}

int disk_option_setting(int option) { return stored_option(option); }

void set_disk_option(int option, int value, bool toggle) {
  // The value is clamped to -1, 0 or 1, so 5 is stored as 1.
  stored_option(option) = i8(value < 0 ? -1 : value > 0 ? 1 : 0);
  fds_hle_set_source(kHleSettings, {settings.auto_swap, settings.fast_load});
  if (toggle) {
    // The toggle source keeps its other axis; only this option's axis is replaced.
    HleAxes axes = fds_hle_source(kHleToggle);
    (option == kDiskOptionAutoSwap ? axes.auto_swap : axes.fast_load) = stored_option(option);
    fds_hle_set_source(kHleToggle, axes);
  }
  fds_hle_configure(false);
}

DiskToastText disk_toast_text() {
  // "DISK" when unbound.
  return disk_toast_text_at(window_disk_ms(), binding_label(settings.bindings.shortcuts[kShortcutDisk]));
}

}  // namespace tw
