#pragma once
// The RAM adapter's sound unit: a 64-step wavetable voice with a volume envelope, a frequency
// modulator driven by a 64-entry table with its own envelope, and a master volume.
#include <cstdio>

#include "base/types.h"

namespace tw {

// Volume and modulator envelopes alike.
struct FdsEnvelope {
  u8 speed;  // 6 bits
  u8 gain;   // 0..32 by the envelope, up to 63 when set directly
  u8 off;    // direct mode
  u8 inc;
  u16 freq;   // 12 bits: the wave's pitch, or the modulator's
  i32 timer;  // CPU cycles until the next step; below 0 it waits for a register write
};

struct FdsModulator {
  i8 counter;  // -64..63
  u8 disabled;
  u8 pos;  // 0..63
  u16 acc;
  i32 out;  // pitch adjustment
};

struct FdsWave {
  u8 master_speed;
  u8 env_disabled;
  u8 halt;
  u8 master_vol;  // 0..3
  u8 wave_write;
  u8 pos;  // 0..63
  u16 acc;
  u8 out;  // 0..63
};

struct FdsSound {
  FdsEnvelope vol;
  FdsEnvelope mod_env;
  FdsModulator mod;
  FdsWave sound;
  u8 wave[64];
  u8 mod_table[64];
};

extern FdsSound fds_sound;

constexpr size_t kFdsSoundImageSize = 166;
constexpr size_t kFdsSoundFrameBlockSize = 171;

void fds_sound_reset(int profile);
void fds_sound_clock();
void fds_sound_write(u16 address, u8 value);
// $4040-$407F, $4090, $4092; false for the addresses that read nothing.
bool fds_sound_read(u16 address, u8 open_bus, u8& value);
// The value handed to the mixer each cycle.
double fds_sound_sample();
// Once per frame: the frame's wave and modulator steps in the event ring.
void fds_sound_frame();

void fds_sound_state_lines(std::FILE* out);
void store_fds_sound_image(u8* image);
void load_fds_sound_image(const u8* image);
// The frame log's sound block.
void fds_sound_frame_block(u8* block);

}  // namespace tw
