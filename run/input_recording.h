#pragma once
// What the game was given, frame by frame, in the events of input scripts: the two controller bytes,
// the presses of the reset button and the Zapper's aim and trigger. Rewinding replays it to the frame
// it steps back to, and it is written out as an input script that plays the session again.
#include <span>
#include <vector>

#include "base/types.h"
#include "run/input_script.h"
#include "run/zapper_schedule.h"

namespace tw {

struct InputRecording {
  long first_frame = 0;      // the frame the recording starts at: power-on, or a loaded state's
  InputScript pads;          // ports 0 and 1; `pads.pads` holds the bytes as last recorded
  ZapperSchedule zapper;     // only while a Zapper is attached
  std::vector<long> resets;  // frames before which the reset button was pressed
  ZapperEvent last_zapper{-1, -1, -1, -1};
};

// Starts an empty recording at `first_frame`: from power-on, or from a state loaded at that frame.
void start_recording(InputRecording& recording, long first_frame);

// Before frame t runs, with what the game is about to be given: the controller ports, the Zapper and
// whether the reset button was pressed since the last frame.
void record_frame_input(InputRecording& recording, long t);

// Gives the game the recorded input of frame t, as record_frame_input saw it. Replaying starts with
// begin_replay at the frame the machine was put back to.
void begin_replay(InputRecording& recording, long first_frame);
void replay_frame_input(InputRecording& recording, long t);

// Forgets the input of frame t and later: those frames run again.
void forget_recording_from(InputRecording& recording, long t);

// The recording as an input script ("FRAME 1:A+B", "FRAME RESET"), and, when a Zapper was used, its
// schedule ("FRAME X Y TRIGGER") in "<path>.zapper". Both files are replaced whole or left as they were.
bool write_recording(const InputRecording& recording, const char* path, std::span<char> error);

}  // namespace tw
