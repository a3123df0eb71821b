#pragma once
// The console's analogue audio path: the non-linear mixer, the cartridge's or disk unit's own sound
// added to it, a box average from the CPU clock down to the host rate, the NES or Famicom output
// filters, and a ring of 16-bit mono samples for the window's audio device and the WAV writer.
#include "base/types.h"

namespace tw {

// One analogue value per CPU cycle from a sound unit outside the console (cartridge or disk drive).
using ExpansionAudioSource = double (*)();

constexpr u32 kAudioRingSize = 32768;

struct AudioOutput {
  u8 on;       // sound generation runs
  u8 famicom;  // the effective output stage is the Famicom's
  int rate;    // host samples per second
  ExpansionAudioSource expansion;
  // Box average of the cycles since the last sample.
  double cycles_per_sample;
  double phase;
  double sum;
  u32 count;
  // Filter coefficients and histories: NES high-passes at 90 and 440 Hz and a 14 kHz low-pass;
  // Famicom high-pass at 37 Hz. Both chains always run on the same input.
  double alpha_hp90, alpha_hp440, alpha_lp14k, alpha_hp37;
  double last_input, hp90, hp440, lp14k, hp37;
  i16 ring[kAudioRingSize];
  u32 write_index, read_index;
};

extern AudioOutput audio_output;

// Turns audio output on at the given host rate (true), or off when the rate is 0 or less (false).
// The effective stage is chosen now from the console kind; the ring and filter histories are kept.
bool set_output_rate(int rate);
// "nes" or "famicom": the stage chosen when output was turned on.
const char* output_stage_name();
// The sound unit whose value is added to the mix each cycle; null for none. Power-on sets the
// loaded board's.
void set_expansion_audio_source(ExpansionAudioSource source);
// One CPU cycle of channel levels from the audio unit, only while output is on.
void mix_apu_cycle(u8 pulse1, u8 pulse2, u8 triangle, u8 noise, u8 dmc);
// Moves up to `max` samples out of the ring, oldest first; returns how many.
u32 drain(i16* buffer, u32 max);

}  // namespace tw
