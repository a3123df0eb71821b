/*
 * Rewinds by loading the newest kept state at or before the target, then replaying the recorded
 * input frame by frame up to it while the observers are muted.
 */
#include "run/rewind.h"

#include <cstdio>

#include "machine/machine.h"
#include "run/frame_loop.h"
#include "run/frames_aside.h"

namespace tw {

namespace {

bool fail(std::span<char> error, const char* reason) {
  std::snprintf(error.data(), error.size(), "%s", reason);
  return false;
}

}  // namespace

bool rewind_to(StateHistory& history, InputRecording& recording, long target, std::span<char> error) {
  if (target < 0 || target > long(frame.frames)) return fail(error, "that frame has not been reached");
  const HistoryState* kept = history_state_at_or_before(history, target);
  if (!kept) return fail(error, "no history that far back");
  FramesAside aside;
  set_frames_aside(aside);
  const long start = kept->frame;
  bool loaded = load_history_state(history, *kept, error);
  if (loaded) {
    begin_replay(recording, start);
    // Runs target - start frames: from a state at 100 with target 103, it replays frames 100, 101
    // and 102.
    for (long t = start; t < target; ++t) {
      replay_frame_input(recording, t);
      run_frame();
    }
  }
  // The observers come back whether or not the load worked, and before the history and the
  // recording are cut.
  end_frames_aside(aside);
  if (!loaded) return false;
  forget_history_after(history, target);
  forget_recording_from(recording, target);
  return true;
}

}  // namespace tw
