#include "frontend/window_audio.h"

#include <cstdio>

#include "apu/audio_output.h"
#include "frontend/settings.h"

namespace tw {

WindowAudio window_audio;

namespace {

constexpr int kRequestedRate = 48000;
constexpr Uint16 kDeviceBufferSamples = 1024;
constexpr u32 kBatch = 4096;

// The audio subsystem starts apart from video so that a machine without sound still gets its window.
bool open_device(SDL_AudioSpec& obtained) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kRequestedRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 1;
  wanted.samples = kDeviceBufferSamples;
  window_audio.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  return window_audio.device != 0;
}

}  // namespace

void open_window_audio() {
  window_audio = {};
  SDL_AudioSpec obtained{};
  if (!open_device(obtained)) {
    std::fprintf(stderr, "SDL audio: %s (continuing without sound)\n", SDL_GetError());
    return;
  }
  window_audio.rate = obtained.freq;
  if (set_output_rate(obtained.freq)) SDL_PauseAudioDevice(window_audio.device, 0);
}

void feed_window_audio(bool may_queue) {
  i16 batch[kBatch];
  for (u32 count; (count = drain(batch, kBatch)) != 0;) {
    window_audio.drained += count;
    const bool queue = may_queue && window_audio.device != 0 && settings.audio_enabled &&
                       queue_has_room(SDL_GetQueuedAudioSize(window_audio.device), window_audio.rate);
    if (!queue) continue;
    scale_volume(batch, count, settings.volume);
    if (SDL_QueueAudio(window_audio.device, batch, count * u32(sizeof batch[0])) == 0) window_audio.queued += count;
  }
}

void close_window_audio() {
  if (window_audio.device) SDL_CloseAudioDevice(window_audio.device);
  window_audio.device = 0;
  set_output_rate(0);
}

void scale_volume(i16* samples, u32 count, int volume) {
  if (volume >= 100) return;
  for (u32 i = 0; i < count; ++i) samples[i] = i16(samples[i] * volume / 100);
}

bool queue_has_room(u32 queued_bytes, int rate) { return queued_bytes < u32(2 * (rate / 10)); }

}  // namespace tw
