#pragma once
// Frames run off the timeline — computed ahead for the picture, or replayed to reach a rewound frame —
// must leave no mark on what the run reports: no sound, no event-ring records, no trace or frame-log
// lines, no cycles in the exit summary's accounts.
#include <cstdio>

#include "apu/audio_output.h"
#include "run/frame_loop.h"

namespace tw {

struct FramesAside {
  CycleAccounts accounts;
  FrameCallback callback;
  std::FILE* trace_sink;
};

// Mutes the observers; the sound stage is kept whole and put back afterwards.
void set_frames_aside(FramesAside& aside);
void end_frames_aside(const FramesAside& aside);

}  // namespace tw
