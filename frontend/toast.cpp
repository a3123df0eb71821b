/*
 * Keeps one save-state toast with its expiry time and, once per pass, picks what shows: the
 * drive's status when one is handed in, else the save-state toast while it has not expired, else
 * nothing. The choice is copied into `shown`, which shown_toast returns until the next update.
 */
#include "frontend/toast.h"

#include <cstdio>

namespace tw {

namespace {

struct StateToast {
  char title[kToastTitleSize];
  char body[kToastBodySize];
  u32 expires_ms;
  bool set;
};

StateToast state_toast;
Toast shown;

// SDL ticks wrap after 49 days; the comparison stays right across the wrap.
bool still_ahead(u32 expires_ms, u32 now_ms) { return i32(expires_ms - now_ms) > 0; }

}  // namespace

void show_state_toast(const char* title, const char* body, u32 now_ms) {
  std::snprintf(state_toast.title, sizeof state_toast.title, "%s", title);
  std::snprintf(state_toast.body, sizeof state_toast.body, "%s", body);
  // The sum may wrap, which still_ahead allows for: a show at 4294966000 ms expires at 1204, and
  // 1204 - 4294966000 taken as i32 is 2500, so the toast is still ahead.
  state_toast.expires_ms = now_ms + kStateToastMs;
  state_toast.set = true;
}

const Toast& update_toast(u32 now_ms, const DiskToastText* disk) {
  if (disk) {
    shown.visible = true;
    std::snprintf(shown.title, sizeof shown.title, "%s", disk->title.c_str());
    std::snprintf(shown.body, sizeof shown.body, "%s", disk->body.c_str());
  } else if (state_toast.set && still_ahead(state_toast.expires_ms, now_ms)) {
    shown.visible = true;
    std::snprintf(shown.title, sizeof shown.title, "%s", state_toast.title);
    std::snprintf(shown.body, sizeof shown.body, "%s", state_toast.body);
  } else {
    // Once a toast has lapsed it is forgotten, so a later wrap of the clock cannot bring it back.
    state_toast.set = false;
    shown = {};
  }
  return shown;
}

const Toast& shown_toast() { return shown; }

void clear_toast() {
  state_toast = {};
  shown = {};
}

}  // namespace tw
