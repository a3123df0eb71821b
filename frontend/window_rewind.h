#pragma once
// The window's rewind and run-ahead: the history of kept states and the recorded input, stepping back
// while the rewind shortcut is held (or by the menu and the debug server), the picture computed ahead,
// and the recorded session written as an input script. Neither changes what the console does: rewinding
// moves the run to an earlier frame as loading a state would, and the frames ahead are undone.
#include <span>
#include <string>

#include "base/types.h"
#include "run/input_recording.h"
#include "run/run_ahead.h"
#include "run/state_history.h"

namespace tw {

// Frames one pass steps back while the shortcut is held: twice the speed of play.
constexpr long kRewindFramesPerPass = 2;

struct WindowRewind {
  bool history_on;  // the [Rewind] Enabled setting, and a machine it works for
  bool held;        // the rewind shortcut was held in the previous pass
  StateHistory history;
  InputRecording recording;
  RunAhead ahead;
};

extern WindowRewind window_rewind;

// At window start, from the settings; `run_ahead` 0..4 replaces the RunAhead setting (the --run-ahead
// option), below 0 keeps it.
void start_window_rewind(int run_ahead);
// The menu's run-ahead row: from the next picture on (never on a disk image, as at start).
void set_window_run_ahead(int frames);

// Around each emulated frame: the input the game is about to get, then the state it left.
void record_window_input();
void keep_window_history();

// Once per pass that runs no frame: while `held`, steps back kRewindFramesPerPass frames; says when
// the hold begins and ends.
void hold_rewind(bool held);

// Steps back `frames` frames (1 or more); false with the reason when the history does not reach that
// far. The window's frame number and picture follow the machine.
bool rewind_window(long frames, std::span<char> error);
// As far back as `frames`, or to the oldest kept state when the history is shorter.
bool rewind_window_at_most(long frames, std::span<char> error);

// After a state was loaded: history and recording start again from its frame.
void window_state_loaded();

// The recorded session as an input script at `path`; "<saves folder>/<game>.input" when empty.
bool write_window_recording(const std::string& image_path, const std::string& path, std::span<char> error);

// Around a presentation: the machine runs ahead, then comes back. A machine that cannot be put back
// stops the window.
void begin_ahead_picture();
void end_ahead_picture();

// The cost line of run-ahead at the end of the window run.
void print_window_rewind_cost();

}  // namespace tw
