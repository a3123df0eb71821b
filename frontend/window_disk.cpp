#include "frontend/window_disk.h"

#include "cart/cartridge.h"
#include "fds/disk_actions.h"
#include "fds/disk_sides.h"
#include "fds/fds_hle.h"
#include "frontend/bindings.h"
#include "frontend/settings.h"
#include "frontend/shortcut_keys.h"
#include "frontend/window_state.h"
#include "run/disk_schedule.h"

namespace tw {

namespace {

i8& stored_option(int option) { return option == kDiskOptionAutoSwap ? settings.auto_swap : settings.fast_load; }

// What a press of the disk shortcut does next, as the toast's last line says it.
std::string again_line(const DiskActionStatus& s) {
  const std::string key = binding_label(settings.bindings.shortcuts[kShortcutDisk]);  // "DISK" when unbound
  if (s.side_count > 1 || s.side < 0 || s.target_set) return "\n" + key + " AGAIN: " + disk_side_name(s.next_side);
  return "\n" + key + " AGAIN: REINSERT " + disk_side_name(s.side);
}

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
  return cart.is_disk && side >= 0 && u32(side) < fds_side_count() && disk_insert(game_window.frame_number, u32(side));
}

bool window_disk_choose(int side) {
  if (!cart.is_disk || side < 0 || u32(side) >= fds_side_count()) return false;
  disk_action_choose(window_disk_ms(), game_window.frame_number, side);
  return true;
}

int disk_option_setting(int option) { return stored_option(option); }

void set_disk_option(int option, int value, bool toggle) {
  stored_option(option) = i8(value < 0 ? -1 : value > 0 ? 1 : 0);
  fds_hle_set_source(kHleSettings, {settings.auto_swap, settings.fast_load});
  if (toggle) {
    HleAxes axes = fds_hle_source(kHleToggle);
    (option == kDiskOptionAutoSwap ? axes.auto_swap : axes.fast_load) = stored_option(option);
    fds_hle_set_source(kHleToggle, axes);
  }
  fds_hle_configure(false);
}

std::string disk_side_name(int side) {
  if (side < 0) return "NO DISK";
  return "DISK " + std::to_string(side / 2 + 1) + " SIDE " + char('A' + side % 2);
}

DiskToastText disk_toast_text() { return disk_toast_text_at(window_disk_ms()); }

DiskToastText disk_toast_text_at(double ms) {
  const DiskActionStatus s = disk_action_status(ms);
  if (!cart.is_disk || !s.shown) return {};
  DiskToastText toast{true, "", ""};
  if (s.waiting_for_write) {
    toast.title = disk_side_name(s.side);
    toast.body = "WAITING FOR THE DISK WRITE\nTHEN SWAPPING TO " + disk_side_name(s.target);
  } else if (s.target_set) {
    toast.title = "SWAPPING TO " + disk_side_name(s.target);
    toast.body = "DRIVE EMPTY";
  } else if (s.side < 0) {
    toast.title = "DRIVE EMPTY";
    toast.body = "NO DISK IN THE DRIVE";
  } else {
    toast.title = disk_side_name(s.side);
    toast.body = std::string("MOTOR ") + (s.drive_active ? "ON" : "OFF");
  }
  if (s.save_label && *s.save_label) toast.body += std::string("\nSAVE: ") + s.save_label;
  toast.body += again_line(s);
  return toast;
}

}  // namespace tw
