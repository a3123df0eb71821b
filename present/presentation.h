#pragma once
// The presented picture: the console frame at the stock width, or at a wider width the console
// frame in the middle with the game's world composed beside it (present/wide_compose.h), or black
// bars where composing is off or knows nothing. The window, screenshots and headless captures all
// take it from here.
#include "base/types.h"

namespace tw {

enum ViewMode : int { kViewStock = 0, kView16x9, kView21x9, kView32x9, kViewFit };

struct PresentationCounters {
  u64 composed;             // wide pictures with the world composed beside the console's
  u64 pillarboxed;          // wide pictures built by centring alone
  u64 native;               // stock-width pictures handed out
  u64 compose_nanoseconds;  // spent composing the sides of the composed pictures
};

struct Picture {
  const u32* pixels;  // ARGB rows of `width` words
  int width;
  int height;
};

// Numbers above the last mode are ignored.
void set_view_mode(int mode);
// Whether the wide modes compose the world beside the console picture; on by default.
void set_wide_compose(bool on);
bool wide_compose();
// The drawable's size, which the fit mode follows.
void set_drawable_size(int width, int height);
// Once the game window exists, width changes wait for apply_pending_width, called after each
// presentation, so that no window frame is drawn with a width that changed halfway.
void set_window_ready(bool ready);
void apply_pending_width();
// "stock", "4:3", "off", "0", "16:9", "21:9", "32:9", "fit", "adaptive", "auto" in any case, with
// '-', '_' or 'x' for ':'; false for anything else.
bool parse_view_mode(const char* text, int& mode);
int view_mode();
int presented_width();
int native_x0();
const char* view_mode_name(int mode);
// Counts one more emulated frame: the next request composes a new picture.
void presentation_frame_ended();
Picture picture();
const PresentationCounters& presentation_counters();

}  // namespace tw
