#pragma once
// The --virtual-pad script: frame-stamped states of the virtual controller, played into it by the
// window loop. Each line is a frame number and controller inputs named as in the settings file
// ("120 a+x leftx-"); a step sets all 21 buttons and 6 axes, so what it does not name is released.
#include <vector>

#include "base/types.h"
#include "input/bindings.h"

namespace tw {

struct VirtualPadStep {
  i32 frame;
  u32 buttons;                // bit b: SDL controller button b
  i16 axes[kControllerAxes];  // 32767 or -32768 for a named direction, else 0
};

struct VirtualPadScript {
  std::vector<VirtualPadStep> steps;  // in file order, frames never decreasing
  size_t next = 0;                    // the first step not yet applied
};

// Reads a script. Refuses it as a whole, after a line on standard error, when a token is not a
// controller input, a frame is out of range or comes before the previous one, or the file cannot be
// read; a line longer than 255 characters is skipped whole, with a line saying so.
bool load_virtual_pad_script(const char* path, VirtualPadScript& script);

// Once per pass: sets the virtual controller from every step not yet applied whose frame is at most
// `frame_number`, printing "[cyc input] f=%ld virtual controller step %d" when any was.
void apply_virtual_pad_steps(VirtualPadScript& script, i32 frame_number);

}  // namespace tw
