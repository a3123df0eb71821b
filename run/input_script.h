#pragma once
// Frame-stamped controller input from a text file (--input, --window-input).
#include "base/types.h"
#include "run/frame_events.h"

namespace tw {

// Controller button bits; bit 7 is shifted out of the port first.
constexpr u8 kButtonA = 0x80, kButtonB = 0x40, kButtonSelect = 0x20, kButtonStart = 0x10;
constexpr u8 kButtonUp = 0x08, kButtonDown = 0x04, kButtonLeft = 0x02, kButtonRight = 0x01;

struct InputEvent {
  i32 frame;
  u8 port;  // 0..3
  u8 buttons;
};

struct InputScript : FrameEvents<InputEvent> {
  u8 pads[4] = {};  // last byte set per port; ports 0 and 1 are the console's
};

// Reads a script; its disk commands go to the disk schedule. Prints the load line, or the
// failure on standard error and returns false.
bool load_input_script(const char* path, InputScript& script);

// Applies every event not yet applied whose frame is <= t, then hands ports 0 and 1 to the
// console's controller ports.
void input_for_frame(InputScript& script, long t);

// A run that starts at a later frame (from a saved state): the events of earlier frames set the
// pads as an uninterrupted run would have them, without touching the controller ports yet.
void catch_up_input_script(InputScript& script, long first_frame);

}  // namespace tw
