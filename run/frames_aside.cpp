#include "run/frames_aside.h"

#include "base/event_ring.h"
#include "machine/trace.h"

namespace tw {

namespace {

// The whole stage with its sample ring: the frames aside must clock the sound units as real frames
// do, so their samples and filter steps are made and then undone.
AudioOutput audio_before;

}  // namespace

void set_frames_aside(FramesAside& aside) {
  aside = {cycle_accounts, frame_callback, trace.sink};
  audio_before = audio_output;
  frame_callback = nullptr;
  trace.sink = nullptr;
  ring_mute(true);
}

void end_frames_aside(const FramesAside& aside) {
  ring_mute(false);
  trace.sink = aside.trace_sink;
  frame_callback = aside.callback;
  audio_output = audio_before;
  cycle_accounts = aside.accounts;
}

}  // namespace tw
