#pragma once
// The window's sound: SDL's default output device fed through its queue from the audio stage's ring.
// The queue is held under 100 ms, so samples that would pile up are dropped instead of delayed.
#include <SDL.h>

#include "base/types.h"

namespace tw {

struct WindowAudio {
  SDL_AudioDeviceID device;  // 0: no device, the game runs silent
  int rate;                  // samples per second the device took
  u64 drained;               // samples taken from the audio stage
  u64 queued;                // samples handed to the device
};

extern WindowAudio window_audio;

// Opens the device and turns the audio stage on at its rate; when no device opens, says so in one
// line and leaves the stage off.
void open_window_audio();
// Empties the audio stage's ring; batches are queued only when `may_queue`, sound is enabled and the
// device holds less than 100 ms.
void feed_window_audio(bool may_queue);
void close_window_audio();

// Each sample times volume / 100, truncated toward zero; 100 leaves them as they are.
void scale_volume(i16* samples, u32 count, int volume);
// The 100 ms limit, counted in bytes of 16-bit mono samples at the device's rate.
bool queue_has_room(u32 queued_bytes, int rate);

}  // namespace tw
