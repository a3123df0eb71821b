#pragma once
// The window's sound: SDL's default output device fed through its queue from the audio stage's ring.
// The device starts playing only once its queue holds a cushion, so it never begins on an empty queue
// and plays gaps between the frames' batches; the queue is then held at that cushion by the pacing
// (window_pacing.h), so the device's own clock sets the pace and no sample is missing or dropped. The
// queue is held under 100 ms, so samples that would pile up after a stall are dropped instead of delayed.
#include <SDL.h>

#include "base/types.h"

namespace tw {

struct WindowAudio {
  SDL_AudioDeviceID device;  // 0: no device, the game runs silent
  int rate;                  // samples per second the device took
  u64 drained;               // samples taken from the audio stage
  u64 queued;                // samples handed to the device
  bool playing;              // unpaused: its queue reached the cushion and has not run dry since
  double average_fill;       // samples in the queue, averaged over the passes since it started playing
};

extern WindowAudio window_audio;

// Opens the device, paused, and turns the audio stage on at its rate; when no device opens, says so
// in one line and leaves the stage off.
void open_window_audio();
// Empties the audio stage's ring; batches are queued only when `may_queue`, sound is enabled and the
// device holds less than 100 ms. Stops the device when its queue ran dry, so that it starts again on a
// cushion, and starts it once the cushion is queued: true then.
bool feed_window_audio(bool may_queue);
void close_window_audio();

// Seconds of sound the playing device's queue holds beyond its cushion, on average (below 0: less); 0
// when it does not play.
double audio_queue_excess();

// Each sample times volume / 100, truncated toward zero; 100 leaves them as they are.
void scale_volume(i16* samples, u32 count, int volume);
// The 100 ms limit, counted in bytes of 16-bit mono samples at the device's rate.
bool queue_has_room(u32 queued_bytes, int rate);
// The cushion a playing device's queue is kept at, in samples: 50 ms, between a batch of the device
// and the 100 ms limit.
u32 queue_cushion(int rate);
// Whether the device plays on: it stops when its queue ran dry before this pass's batches (`before`)
// and starts when they brought it to the cushion (`after`).
bool device_should_play(bool playing, u32 before, u32 after, int rate);

}  // namespace tw
