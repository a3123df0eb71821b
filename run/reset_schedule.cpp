/*
 * Pending reset presses are kept sorted in one vector, and each frame consumes every press due by
 * then as a single press.
 */
#include "run/reset_schedule.h"

#include <algorithm>

#include "machine/machine.h"

namespace tw {

std::vector<long> reset_schedule;

void schedule_reset_press(long frame_number) {
  // upper_bound puts a duplicate after its equals, so the vector stays sorted.
  reset_schedule.insert(std::upper_bound(reset_schedule.begin(), reset_schedule.end(), frame_number), frame_number);
}

void skip_reset_presses_before(long first_frame) {
  const auto due = std::lower_bound(reset_schedule.begin(), reset_schedule.end(), first_frame);
  reset_schedule.erase(reset_schedule.begin(), due);
}

void press_due_reset_button(long t) {
  // Every press at or before t is removed: {5, 5, 9} at t = 5 leaves {9} and presses once.
  const auto due = std::upper_bound(reset_schedule.begin(), reset_schedule.end(), t);
  if (due == reset_schedule.begin()) return;
  reset_schedule.erase(reset_schedule.begin(), due);
  press_reset_button();
}

}  // namespace tw
