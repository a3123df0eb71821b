#pragma once
// The Zapper's aim and trigger over time (--zapper-input) and the light its photodiode sees.
#include "base/types.h"
#include "run/frame_events.h"

namespace tw {

struct ZapperEvent {
  long frame;
  int x, y;     // aim; off screen when x >= 256 or y >= 240
  int trigger;  // non-zero: pulled
};

// Frames never decrease.
using ZapperSchedule = FrameEvents<ZapperEvent>;

// Reads lines "FRAME X Y TRIGGER"; "#" starts a comment. Prints the failure on standard error and
// returns false for an unreadable file or a line that breaks the form.
bool load_zapper_script(const char* path, ZapperSchedule& schedule);

// Applies every event not yet applied whose frame is <= t to the Zapper record.
void zapper_for_frame(ZapperSchedule& schedule, long t);

}  // namespace tw
