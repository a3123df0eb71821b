/*
 * Moves samples from the audio stage's ring to SDL's default output device. open_window_audio
 * resets the shared window_audio and opens the device paused. feed_window_audio runs once per pass
 * to drain the ring and queue what fits, and close_window_audio releases the device. After each
 * feed, follow_queue pauses or unpauses the device and updates the averaged fill that
 * audio_queue_excess reports to the pacing. The limit functions at the end take the rate as a
 * parameter and touch no state.
 */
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
// Passes the queue's fill is averaged over: a quarter second, many of the device's pulls and the
// frames' batches, whose beat would otherwise shake the pace.
constexpr double kFillAveragePasses = 16.0;

u32 queued_samples() { return SDL_GetQueuedAudioSize(window_audio.device) / u32(sizeof(i16)); }

// True when the device starts playing.
bool follow_queue(u32 before) {
  WindowAudio& w = window_audio;
  const u32 after = queued_samples();
  const bool play = device_should_play(w.playing, before, after, w.rate);
  const bool started = play && !w.playing;
  if (play != w.playing) {
    SDL_PauseAudioDevice(w.device, play ? 0 : 1);
    w.playing = play;
    // Restarting the average at the cushion makes the excess read 0 right after a start, so no
    // stale fill carries over.
    w.average_fill = double(queue_cushion(w.rate));
  }
  // This is an exponential average. With 2400 averaged and 4000 queued, it moves to 2400 + 1600/16
  // = 2500.
  if (w.playing) w.average_fill += (double(after) - w.average_fill) / kFillAveragePasses;
  return started;
}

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
  // Zeroing first leaves device 0 and rate 0 when the open fails, so set_output_rate is never
  // called.
  window_audio = {};
  SDL_AudioSpec obtained{};
  if (!open_device(obtained)) {
    std::fprintf(stderr, "SDL audio: %s (continuing without sound)\n", SDL_GetError());
    return;
  }
  window_audio.rate = obtained.freq;
  set_output_rate(obtained.freq);
}

bool feed_window_audio(bool may_queue) {
  const u32 before = window_audio.device != 0 ? queued_samples() : 0;
  i16 batch[kBatch];
  // Batches that are not queued are still drained and counted in drained, so the ring empties on
  // every pass. queued counts only the batches SDL accepted.
  for (u32 count; (count = drain(batch, kBatch)) != 0;) {
    window_audio.drained += count;
    const bool queue = may_queue && window_audio.device != 0 && settings.audio_enabled &&
                       queue_has_room(SDL_GetQueuedAudioSize(window_audio.device), window_audio.rate);
    if (!queue) continue;
    scale_volume(batch, count, settings.volume);
    if (SDL_QueueAudio(window_audio.device, batch, count * u32(sizeof batch[0])) == 0) window_audio.queued += count;
  }
  return window_audio.device != 0 && follow_queue(before);
}

void close_window_audio() {
  if (window_audio.device) SDL_CloseAudioDevice(window_audio.device);
  window_audio.device = 0;
  set_output_rate(0);
}

double audio_queue_excess() {
  const WindowAudio& w = window_audio;
  return w.playing ? (w.average_fill - double(queue_cushion(w.rate))) / double(w.rate) : 0.0;
}

void scale_volume(i16* samples, u32 count, int volume) {
  if (volume >= 100) return;
  // The product is computed as an int, so it cannot overflow before the division. At volume 50, -3
  // becomes -150 / 100 = -1.
  for (u32 i = 0; i < count; ++i) samples[i] = i16(samples[i] * volume / 100);
}

// At 48000 Hz this is 9600 bytes, or 4800 samples.
bool queue_has_room(u32 queued_bytes, int rate) { return queued_bytes < u32(2 * (rate / 10)); }

// At 48000 Hz this is 2400 samples.
u32 queue_cushion(int rate) { return u32(rate / 20); }

bool device_should_play(bool playing, u32 before, u32 after, int rate) {
  // A playing device stops only once before is 0. A paused one waits until after reaches the
  // cushion.
  return playing ? before > 0 : after >= queue_cushion(rate);
}

}  // namespace tw
