/*
 * Chooses the presented picture width from the view mode and, for fit, from the drawable's aspect.
 * It hands out either the console frame itself or a wider copy with the frame centred. While the
 * window is not ready a width change takes effect at once; otherwise it waits in pending_width
 * until apply_pending_width runs, and each change that takes effect is logged as a video ring
 * event. picture() rebuilds the wide copy once per ended frame or width change, filling the sides
 * by composition when line sources are followed and with opaque black otherwise.
 */
#include "present/presentation.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/event_ring.h"
#include "ppu/colour_table.h"
#include "ppu/line_sources.h"
#include "ppu/ppu_state.h"
#include "present/wide_compose.h"

namespace tw {

namespace {

constexpr int kStockWidth = 256;
constexpr int kMaxWidth = 864;
constexpr int kHeight = 240;
// Fit clamps the drawable's aspect to the range from 256/240 up to the 32:9 mode's.
constexpr double kMinFitAspect = 1.0666666666666667;
constexpr double kMaxFitAspect = 3.5555555555555554;
// Entry 0 is the stock mode; its zero makes width_of_mode fall back to 256.
constexpr double kModeAspect[] = {0, 1.7777777777777777, 2.3333333333333335, 3.5555555555555554};

struct PresentationState {
  int view_mode = kViewStock;
  bool wide_compose = true;
  int presented_width = kStockWidth;
  bool window_ready = false;
  bool width_pending = false;
  int pending_width = kStockWidth;
  int drawable_width = 0, drawable_height = 0;
  u64 frames = 0;
  // All ones, so the first picture() call always counts as fresh.
  u64 cached_frames = ~0ull;
  int cached_width = 0;
  PresentationCounters counters{};
};
PresentationState state;
u32 wide_picture[kMaxWidth * kHeight];

double mode_aspect(int mode) {
  if (mode >= kView16x9 && mode <= kView32x9) return kModeAspect[mode];
  if (mode != kViewFit) return 0;
  // Until a drawable size is known, fit takes the narrowest aspect.
  if (state.drawable_width <= 0 || state.drawable_height <= 0) return kMinFitAspect;
  const double aspect = double(state.drawable_width) / state.drawable_height;
  return aspect < kMinFitAspect ? kMinFitAspect : aspect > kMaxFitAspect ? kMaxFitAspect : aspect;
}

int width_of_mode(int mode) {
  const double aspect = mode_aspect(mode);
  if (aspect == 0) return kStockWidth;
  // Rounds to the nearest even width: for 16:9, 1.7778 * 240 / 2 = 213.33 rounds to 213, giving
  // 426; results under 255 fall back to 256.
  const int width = 2 * int(std::floor(aspect * kHeight * 0.5 + 0.5));
  return width < 255 ? kStockWidth : width > kMaxWidth ? kMaxWidth : width;
}

void make_width_effective(int width) {
  if (width == state.presented_width) return;
  state.presented_width = width;
  // The drawable width rides along only in fit mode with a known drawable, 0 otherwise.
  const u32 drawable = state.view_mode == kViewFit && state.drawable_width > 0 ? u32(state.drawable_width) : 0;
  ring_event_with_detail(kRingVideo, u16(width), u32(state.view_mode), drawable);
}

void apply_width(int width) {
  // Clamped to 256-864 and made even, so native_x0 splits the extra columns equally on both sides.
  width = width < kStockWidth ? kStockWidth : width > kMaxWidth ? kMaxWidth : width;
  width &= ~1;
  if (!state.window_ready) {
    make_width_effective(width);
    return;
  }
  state.pending_width = width;
  state.width_pending = true;
}

// The picture unit notes what the lines were drawn from only while a wide picture is composed, so
// that the stock mode pays nothing; a fresh start forgets what was noted before.
void follow_composing() {
  const bool wanted = state.wide_compose && state.view_mode != kViewStock;
  if (wanted && !line_sources_wanted) forget_line_sources();
  line_sources_wanted = wanted;
}

void compose_picture(int width) {
  const auto start = std::chrono::steady_clock::now();
  compose_sides(wide_picture, width, native_x0());
  const auto spent = std::chrono::steady_clock::now() - start;
  state.counters.compose_nanoseconds += u64(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count());
  ++state.counters.composed;
}

void pillarbox_picture(int width) {
  for (int y = 0; y < kHeight; ++y) {
    u32* row = wide_picture + y * width;
    // Both edges, native_x0 columns each, are set to opaque black.
    for (int x = 0; x < native_x0(); ++x) row[x] = row[width - 1 - x] = 0xFF000000u;
  }
  ++state.counters.pillarboxed;
}

}  // namespace

void set_view_mode(int mode) {
  if (mode < 0 || mode > kViewFit) return;
  state.view_mode = mode;
  follow_composing();
  apply_width(width_of_mode(mode));
}

void set_wide_compose(bool on) {
  state.wide_compose = on;
  follow_composing();
}

bool wide_compose() { return state.wide_compose; }

void set_drawable_size(int width, int height) {
  state.drawable_width = width;
  state.drawable_height = height;
  if (state.view_mode == kViewFit) apply_width(width_of_mode(kViewFit));
}

void set_window_ready(bool ready) {
  state.window_ready = ready;
  // Once the window is no longer ready, any pending width applies at once.
  if (!ready) apply_pending_width();
}

void apply_pending_width() {
  if (!state.width_pending) return;
  state.width_pending = false;
  make_width_effective(state.pending_width);
}

bool parse_view_mode(const char* text, int& mode) {
  char name[16];
  size_t length = 0;
  // Lower-cases at most 15 characters and maps '-', '_' and 'x' to ':', so "16x9" and "16-9" both
  // match "16:9"; longer text is cut.
  for (; text[length] && length < sizeof name - 1; ++length) {
    const char c = char(std::tolower(static_cast<unsigned char>(text[length])));
    name[length] = c == '-' || c == '_' || c == 'x' ? ':' : c;
  }
  name[length] = '\0';
  static const struct {
    const char* name;
    int mode;
  } kNames[] = {{"stock", kViewStock},  {"4:3", kViewStock}, {"off", kViewStock}, {"0", kViewStock},
                {"16:9", kView16x9},    {"21:9", kView21x9}, {"32:9", kView32x9}, {"fit", kViewFit},
                {"adaptive", kViewFit}, {"auto", kViewFit}};
  for (const auto& entry : kNames) {
    if (std::strcmp(name, entry.name) != 0) continue;
    mode = entry.mode;
    return true;
  }
  return false;
}

int view_mode() { return state.view_mode; }
int presented_width() { return state.presented_width; }
int native_x0() { return state.presented_width > kStockWidth ? (state.presented_width - kStockWidth) / 2 : 0; }

const char* view_mode_name(int mode) {
  static const char* const kNames[] = {"stock", "16:9", "21:9", "32:9", "fit"};
  return mode >= 0 && mode <= kViewFit ? kNames[mode] : "?";
}

void presentation_frame_ended() {
  ++state.frames;
  if (line_sources_wanted) observe_composed_frame();
}

Picture picture() {
  const int width = state.presented_width;
  // A new frame or a width change since the last call makes the picture fresh, so counters and
  // copies happen once per frame.
  const bool fresh = state.frames != state.cached_frames || width != state.cached_width;
  if (fresh) {
    state.cached_frames = state.frames;
    state.cached_width = width;
  }
  if (width == kStockWidth) {
    if (fresh) ++state.counters.native;
    // The stock width returns the console frame without copying it.
    return {frame_rgb(), kStockWidth, kHeight};
  }
  if (fresh) {
    const u32* console_frame = frame_rgb();
    const int x0 = native_x0();
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(wide_picture + y * width + x0, console_frame + y * kStockWidth, kStockWidth * sizeof(u32));
    if (line_sources_wanted)
      compose_picture(width);
    else
      pillarbox_picture(width);
  }
  return {wide_picture, width, kHeight};
}

const PresentationCounters& presentation_counters() { return state.counters; }

}  // namespace tw
