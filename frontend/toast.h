#pragma once
// The window's toast: a short title and body at the top of the window. The disk drive's status shows
// while the disk key shows it, save and load results for 2.5 seconds; the window hands what shows to
// the runtime menu, which draws it, and to the debug server's state report.
#include "base/types.h"
#include "frontend/window_disk.h"

namespace tw {

constexpr size_t kToastTitleSize = 64;  // up to 63 characters
constexpr size_t kToastBodySize = 256;  // up to 255 characters
constexpr u32 kStateToastMs = 2500;

struct Toast {
  bool visible;
  char title[kToastTitleSize];
  char body[kToastBodySize];
};

// Shows a save-state toast from `now_ms` (SDL ticks) on.
void show_state_toast(const char* title, const char* body, u32 now_ms);
// Once per pass: decides what shows at `now_ms` and keeps it as the shown toast. The drive's status,
// while the disk key shows it, comes before a save-state toast.
const Toast& update_toast(u32 now_ms, const DiskToastText* disk);
// What the last update decided.
const Toast& shown_toast();
void clear_toast();

}  // namespace tw
