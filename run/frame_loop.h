#pragma once
// Runs the machine one video frame at a time and dispatches each step of CPU work.
#include "base/types.h"

namespace tw {

extern bool native_enabled;

struct CycleAccounts {
  u64 native;            // native code and RAM views
  u64 ram_view;          // the RAM-view part of native
  u64 interpreted_rom;   // PRG ROM at $8000-$FFFF
  u64 interpreted_ram;   // $0000-$1FFF
  u64 interpreted_high;  // $6000-$FFFF not mapped to PRG ROM
  u64 interpreted_io;    // $2000-$5FFF
};
extern CycleAccounts cycle_accounts;

using FrameCallback = void (*)();
extern FrameCallback frame_callback;

void prepare_frames();
void run_frame();
void step();

}  // namespace tw
