/*
 * Ties the window loop to the rewind history, the input recording and run-ahead, all held in the
 * single window_rewind. start_window_rewind and window_state_loaded restart history and recording
 * at the machine's current frame and offer it a first state. Then, around each emulated frame,
 * record_window_input and keep_window_history extend them. A rewind goes through rewind_to to put
 * the machine on an earlier frame, and follow_machine then copies the frame number and ends the
 * presentation frame. begin_ahead_picture and end_ahead_picture are called in pairs around a
 * presentation.
 */
#include "frontend/window_rewind.h"

#include <cstdio>

#include "cart/cartridge.h"
#include "frontend/settings.h"
#include "frontend/window_state.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "present/presentation.h"
#include "run/output_paths.h"
#include "run/rewind.h"

namespace tw {

WindowRewind window_rewind;

namespace {

constexpr size_t kReasonSize = 160;
constexpr size_t kMebibyte = size_t(1) << 20;

// True only between a begin_run_ahead that succeeded and the matching end_ahead_picture, so an end
// after a failed begin undoes nothing.
bool ahead_running = false;

void say(const char* what) {
  std::printf("[cyc ui] f=%ld %s\n", long(game_window.frame_number), what);
  std::fflush(stdout);
}

// A history that can no longer be kept (out of memory) ends rewinding for this run; play goes on.
void stop_history(const char* reason) {
  window_rewind.history_on = false;
  // Restarted with its own interval and budget, so it drops what it held.
  start_history(window_rewind.history, window_rewind.history.interval, window_rewind.history.budget);
  std::printf("[cyc ui] f=%ld rewind is off: %s\n", long(game_window.frame_number), reason);
  std::fflush(stdout);
}

void follow_machine() {
  // The frame number is taken from the machine, not counted, so a rewind moves the window's count
  // back with it.
  game_window.frame_number = i32(frame.frames);
  presentation_frame_ended();
}

bool fail(std::span<char> error, const char* reason) {
  // Passing the reason through %s copies it verbatim, cut to fit the buffer. The result is always
  // false, so callers can return fail(...) directly.
  std::snprintf(error.data(), error.size(), "%s", reason);
  return false;
}

}  // namespace

void start_window_rewind(int run_ahead) {
  WindowRewind& w = window_rewind;
  w.held = false;
  w.ahead = {};
  // Example: --run-ahead 2 gives 2 frames; -1 keeps the RunAhead setting.
  w.ahead.frames = run_ahead >= 0 ? run_ahead : settings.run_ahead;
  w.history_on = settings.rewind_enabled != 0;
  // The disk drive's actions are not recorded yet, so a replay could not reach the same frame.
  if (cart.is_disk && (w.history_on || w.ahead.frames > 0)) {
    std::printf("[cyc ui] rewind and run-ahead are not available for disk images in this build\n");
    w.history_on = false;
    w.ahead.frames = 0;
  }
  // The budget setting is in MiB: 64 becomes 67,108,864 bytes.
  start_history(w.history, settings.rewind_interval, size_t(settings.rewind_budget_mib) * kMebibyte);
  // The recording starts at the current machine frame, and that frame's state is then offered to
  // the history.
  start_recording(w.recording, long(frame.frames));
  keep_window_history();
}

void set_window_run_ahead(int frames) {
  // On a disk image the value stays at the 0 it has from start.
  if (!cart.is_disk) window_rewind.ahead.frames = frames;
}

void record_window_input() {
  if (window_rewind.history_on) record_frame_input(window_rewind.recording, long(frame.frames));
}

void keep_window_history() {
  if (!window_rewind.history_on) return;
  char reason[kReasonSize];
  if (!keep_history_state(window_rewind.history, long(frame.frames), reason)) stop_history(reason);
}

void hold_rewind(bool held) {
  WindowRewind& w = window_rewind;
  // Only a change from the previous pass is announced, so holding the shortcut prints one line at
  // each end.
  if (held != w.held) say(held ? "rewind held" : "rewind released; play goes on from here");
  w.held = held;
  if (!held) return;
  char reason[kReasonSize];
  rewind_window(kRewindFramesPerPass, reason);  // at the oldest kept state it stays there
}

bool rewind_window(long frames, std::span<char> error) {
  if (!window_rewind.history_on) return fail(error, "rewind is off");
  if (frames < 1) return fail(error, "frames must be 1 or more");
  const long target = long(frame.frames) - frames;
  // Example: at frame 500 with the oldest kept frame 380, stepping back 120 reaches 380 and
  // succeeds; 121 fails here, before any state is touched.
  if (target < oldest_history_frame(window_rewind.history)) return fail(error, "no history that far back");
  if (!rewind_to(window_rewind.history, window_rewind.recording, target, error)) return false;
  follow_machine();
  return true;
}

bool rewind_window_at_most(long frames, std::span<char> error) {
  const long oldest = oldest_history_frame(window_rewind.history);
  // A negative oldest frame means no history: reach 0, so rewind_window fails with "rewind is off"
  // or the 1-frame rule.
  const long reach = oldest < 0 ? 0 : long(frame.frames) - oldest;
  // Example: at frame 500 with oldest 480, asking for 60 steps back 20.
  return rewind_window(frames < reach ? frames : reach, error);
}

void window_state_loaded() {
  WindowRewind& w = window_rewind;
  start_history(w.history, w.history.interval, w.history.budget);
  start_recording(w.recording, long(frame.frames));
  keep_window_history();
}

bool write_window_recording(const std::string& image_path, const std::string& path, std::span<char> error) {
  std::string target = path;
  // An empty path takes a name from the image path, then from "game"; the error comes only when
  // both fail.
  if (target.empty() && !default_save_path(image_path, "input", target) && !default_save_path("game", "input", target))
    return fail(error, "cannot create the saves folder");
  // A non-empty refusal text means the target must not be written.
  const std::string refusal = output_refusal(target);
  if (!refusal.empty()) return fail(error, refusal.c_str());
  if (!window_rewind.history_on) return fail(error, "rewind is off, so nothing was recorded");
  return write_recording(window_rewind.recording, target.c_str(), error);
}

void begin_ahead_picture() {
  // No run-ahead while rewinding is held, so the stepped-back picture is shown as it is.
  if (window_rewind.ahead.frames <= 0 || window_rewind.held) return;
  char reason[kReasonSize];
  ahead_running = begin_run_ahead(window_rewind.ahead, reason);
  if (!ahead_running) std::fprintf(stderr, "run-ahead: %s\n", reason);
}

void end_ahead_picture() {
  if (!ahead_running) return;
  ahead_running = false;
  char reason[kReasonSize];
  if (end_run_ahead(window_rewind.ahead, reason)) return;
  std::fprintf(stderr, "run-ahead: the machine could not be put back: %s\n", reason);
  // The machine is not back in the state play left it in, so the window loop ends.
  game_window.running = false;
}

void print_window_rewind_cost() { print_run_ahead_cost(window_rewind.ahead); }

}  // namespace tw
