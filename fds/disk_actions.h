#pragma once
// What a user does to the drive, from a script, the command line, the window's disk key and menu or
// the debug server: eject, insert, and the disk key's machine, whose first press shows the drive,
// the next ones choose the side after the current one and swap it in 30 frames after the eject.
#include "base/types.h"

namespace tw {

// A user's eject (the disk is saved first) and insert; false when the drive refused. The first two
// print their "[cyc disk]" line, the other two leave it to the caller.
bool disk_eject(long frame_number);
bool disk_insert(long frame_number, u32 side);
bool disk_take_out();
bool disk_put_in(u32 side);

// The disk key machine's clock: frame f starts at f x 1000 / 60.0988 ms, the same in every run kind,
// so a session replays as it was played.
inline double disk_clock_ms(long frame_number) { return double(frame_number) * 1000.0 / 60.0988; }

void disk_action_press(double ms, long frame_number);
void disk_action_tick(double ms, long frame_number);
void disk_action_choose(double ms, long frame_number, int side);
// Drops the chosen side and any wait for a write: the drive stays as it is.
void disk_action_cancel();

struct DiskActionStatus {
  bool shown;
  bool target_set;
  bool waiting_for_write;
  int side;       // in the drive, -1 empty
  int target;     // -1 none
  int next_side;  // what a press would choose
  u32 side_count;
  bool drive_active;
  const char* save_label;  // empty when no side is in
};
DiskActionStatus disk_action_status(double ms);

// The machine's part of the save-state host section.
struct DiskBindingImage {
  i64 insert_frame;
  i32 target_side;
  i32 last_side;
  u8 waiting_for_write;
};
DiskBindingImage disk_binding_image();
void set_disk_binding_image(const DiskBindingImage& image);
void disk_actions_reset();

}  // namespace tw
