/*
 * Carries out the user's disk operations and runs the disk key's state machine on one shared
 * `binding` record. disk_action_press and disk_action_choose pick a target side and eject the
 * current one, or defer the eject while the drive is writing. disk_action_tick, called each frame,
 * performs a deferred eject once the write ends, then inserts the target when its frame comes and
 * the drive is empty. disk_action_status reports the state for display, and the image functions
 * carry it through save states.
 */
#include "fds/disk_actions.h"

#include <cstdio>

#include "fds/disk_save.h"
#include "fds/disk_sides.h"
#include "fds/fds_drive.h"
#include "fds/fds_hle.h"

namespace tw {

namespace {

// A press within 3 s of the last showing acts; a later one only shows the drive again.
constexpr double kPeekWindowMs = 3000.0;
constexpr long kInsertDelayFrames = 30;

// target -1 means no side is chosen; last_side is the side last seen in the drive, so the next
// side can still be picked while it is empty; insert_frame is the first frame the insert may
// happen.
struct DiskBinding {
  double peek_deadline = 0;
  int target = -1;
  bool waiting_for_write = false;
  long insert_frame = -1;
  int last_side = -1;
  bool shown = false;
};
DiskBinding binding;

bool write_in_progress() { return fds_disk.run.active != 0; }

void flushed_line(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

bool eject_side(long frame_number, const char* suffix) {
  // Read before the eject, so the line names the side taken out.
  const int side = fds_current_side();
  if (!disk_take_out()) return false;
  char line[96];
  std::snprintf(line, sizeof line, "[cyc disk] f=%ld eject side %d%s\n", frame_number, side, suffix);
  flushed_line(line);
  return true;
}

bool insert_side(long frame_number, u32 side, const char* suffix) {
  if (!disk_put_in(side)) return false;
  char line[96];
  std::snprintf(line, sizeof line, "[cyc disk] f=%ld insert side %u%s\n", frame_number, side, suffix);
  flushed_line(line);
  return true;
}

void print_action(long frame_number, const char* name) {
  char line[128];
  std::snprintf(line, sizeof line, "[cyc disk] f=%ld disk action: %s (side %d, target %d)\n", frame_number, name,
                fds_current_side(), binding.target);
  flushed_line(line);
}

int side_after(int side) {
  const int count = int(fds_side_count());
  // An empty drive's -1 gives side 0; otherwise the side wraps, 3 of 4 sides going to 0. Callers
  // check that the count is not zero first.
  return side < 0 ? 0 : (side + 1) % count;
}

int current_or_last() { return fds_current_side() >= 0 ? fds_current_side() : binding.last_side; }

bool peek_window_open(double ms) { return ms <= binding.peek_deadline; }

// Toward `side`: put it in after the delay, taking the disk out first (once its write is done).
const char* start_toward(long frame_number, int side) {
  binding.target = side;
  if (fds_current_side() < 0) {
    binding.insert_frame = frame_number + kInsertDelayFrames;
    return "insert";
  }
  // The eject waits for the write to finish; disk_action_tick does it then.
  if (write_in_progress()) {
    binding.waiting_for_write = true;
    return "swap";
  }
  eject_side(frame_number, " (disk action)");
  binding.insert_frame = frame_number + kInsertDelayFrames;
  return "swap";
}

void show(double ms) {
  binding.shown = true;
  binding.peek_deadline = ms + kPeekWindowMs;
}

}  // namespace

bool disk_take_out() {
  const int side = fds_current_side();
  // An empty drive has nothing to take out and returns false without saving.
  if (side < 0) return false;
  disk_save_now(kSaveEject);
  if (!fds_eject(kSideByUser)) return false;
  binding.last_side = side;
  fds_hle_note_manual_action();
  return true;
}

bool disk_put_in(u32 side) {
  if (!fds_insert(side, kSideByUser)) return false;
  binding.last_side = int(side);
  fds_hle_note_manual_action();
  return true;
}

bool disk_eject(long frame_number) { return eject_side(frame_number, ""); }

bool disk_insert(long frame_number, u32 side) { return insert_side(frame_number, side, ""); }

void disk_action_press(double ms, long frame_number) {
  if (fds_side_count() == 0) return print_action(frame_number, "none");
  const bool pending = binding.target >= 0 || binding.waiting_for_write;
  // The first press ever, or one after the window closed with nothing pending, only shows the
  // drive.
  if (!binding.shown || (!peek_window_open(ms) && !pending)) {
    show(ms);
    return print_action(frame_number, "peek");
  }
  show(ms);
  // With 3 sides and side 0 in, the first press peeks; a second within 3 s targets side 1, ejects
  // side 0 and inserts side 1 30 frames later; a third before then moves the target to 2 and
  // restarts the 30 frames.
  if (binding.target < 0) return print_action(frame_number, start_toward(frame_number, side_after(current_or_last())));
  binding.target = side_after(binding.target);
  if (!binding.waiting_for_write) binding.insert_frame = frame_number + kInsertDelayFrames;
  print_action(frame_number, "next side");
}

void disk_action_tick(double ms, long frame_number) {
  // Tracked every frame, so last_side stays right however the drive was emptied.
  if (fds_current_side() >= 0) binding.last_side = fds_current_side();
  if (binding.waiting_for_write && !write_in_progress()) {
    binding.waiting_for_write = false;
    eject_side(frame_number, " (disk action)");
    binding.insert_frame = frame_number + kInsertDelayFrames;
  }
  if (binding.target < 0 || binding.waiting_for_write || frame_number < binding.insert_frame) return;
  // The insert waits while a side is in the drive.
  if (fds_current_side() >= 0) return;
  const u32 side = u32(binding.target);
  binding.target = -1;
  insert_side(frame_number, side, " (disk action)");
  // Shown again so the display stays up 3 s after the swap.
  show(ms);
}

void disk_action_choose(double ms, long frame_number, int side) {
  if (side < 0 || u32(side) >= fds_side_count()) return print_action(frame_number, "none");
  show(ms);
  if (binding.target < 0) {
    // Choosing the side already in, with nothing pending, only shows the drive.
    if (side == fds_current_side()) return print_action(frame_number, "peek");
    return print_action(frame_number, start_toward(frame_number, side));
  }
  // With a swap pending the new choice replaces the target; an eject already done is not repeated.
  binding.target = side;
  if (!binding.waiting_for_write) binding.insert_frame = frame_number + kInsertDelayFrames;
  print_action(frame_number, "next side");
}

void disk_action_cancel() {
  // shown and last_side are left as they were.
  binding.target = -1;
  binding.waiting_for_write = false;
  binding.insert_frame = -1;
}

DiskActionStatus disk_action_status(double ms) {
  const bool pending = binding.target >= 0 || binding.waiting_for_write;
  DiskActionStatus s{};
  s.shown = fds_side_count() > 0 && binding.shown && (peek_window_open(ms) || pending);
  s.target_set = binding.target >= 0;
  s.waiting_for_write = binding.waiting_for_write;
  s.side = fds_current_side();
  s.target = binding.target;
  s.side_count = fds_side_count();
  // -1 with no sides; otherwise the side after the target, or after the side in the drive or last
  // seen.
  s.next_side = s.side_count == 0 ? -1 : side_after(binding.target >= 0 ? binding.target : current_or_last());
  s.drive_active = s.side >= 0 && fds_drive_active();
  s.save_label = s.side >= 0 ? disk_save_label() : "";
  return s;
}

DiskBindingImage disk_binding_image() {
  return {binding.insert_frame, binding.target, binding.last_side, u8(binding.waiting_for_write)};
}

void set_disk_binding_image(const DiskBindingImage& image) {
  binding.insert_frame = long(image.insert_frame);
  const int sides = int(fds_side_count());
  // Sides are checked against the current disk's count, so the disk must be loaded before this
  // runs; out-of-range values become -1, while insert_frame is taken as stored.
  binding.target = image.target_side >= 0 && image.target_side < sides ? image.target_side : -1;
  binding.last_side = image.last_side >= 0 && image.last_side < sides ? image.last_side : -1;
  binding.waiting_for_write = image.waiting_for_write != 0;
}

void disk_actions_reset() { binding = {}; }

}  // namespace tw
