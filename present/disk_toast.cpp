/*
 * Builds the disk drive toast from the disk action status at a given time. Its title and body show
 * one of four cases: a write in progress, a chosen swap target, an empty drive, or the current
 * side with its motor state. The body then gets an optional save label and a line saying what the
 * next shortcut press does.
 */
#include "present/disk_toast.h"

#include "cart/cartridge.h"
#include "fds/disk_actions.h"

namespace tw {

namespace {

// What a press of the disk shortcut does next, as the toast's last line says it.
std::string again_line(const DiskActionStatus& s, const std::string& key) {
  // With several sides, no disk or a swap already chosen, the next press moves to next_side; a
  // single-sided disk is reinserted instead.
  if (s.side_count > 1 || s.side < 0 || s.target_set) return "\n" + key + " AGAIN: " + disk_side_name(s.next_side);
  return "\n" + key + " AGAIN: REINSERT " + disk_side_name(s.side);
}

}  // namespace

std::string disk_side_name(int side) {
  if (side < 0) return "NO DISK";
  // Sides count from 0 in pairs, so side 3 reads "DISK 2 SIDE B".
  return "DISK " + std::to_string(side / 2 + 1) + " SIDE " + char('A' + side % 2);
}

DiskToastText disk_toast_text_at(double ms, const std::string& disk_key) {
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
  toast.body += again_line(s, disk_key);
  return toast;
}

}  // namespace tw
