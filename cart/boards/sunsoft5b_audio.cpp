/*
 * Every 16 CPU cycles sunsoft5b_cpu_cycle steps the three tone counters, the envelope and the
 * noise generator, in that order. All three read the sixteen registers that sunsoft5b_write fills.
 * sunsoft5b_sample sums the three channel levels, each from the logarithmic volume table.
 */
#include "cart/boards/sunsoft5b_audio.h"

#include <cmath>

#include "cart/cartridge.h"

namespace tw {

namespace {

constexpr u8 kRegisters = 16;
constexpr u8 kNoisePeriod = 6;
constexpr u8 kMixer = 7;
constexpr u8 kEnvelopePeriodLow = 11;
constexpr u8 kEnvelopeShape = 13;
constexpr u8 kUseEnvelope = 0x10;
constexpr u8 kEnvelopeTop = 31;
constexpr u8 kCyclesPerStep = 16;
constexpr double kLevelScale = 0.1488;

// Envelope shape bits.
constexpr u8 kHold = 0x01;
constexpr u8 kAlternate = 0x02;
constexpr u8 kAttack = 0x04;
constexpr u8 kContinue = 0x08;

Fme7State& state() { return cart.regs.fme7; }

// 1.5 dB per step from entry 31 (full) down; the two lowest entries are silent.
struct VolumeTable {
  double level[32];
};

VolumeTable build_volume_table() {
  VolumeTable t{};
  // Entries 0 and 1 stay 0; entry 31 is 1.0 and entry 29 is 10^(-3/20), about 0.708.
  for (int j = 2; j < 32; ++j) t.level[j] = std::pow(10.0, (j - 31) * 1.5 / 20.0);
  return t;
}

const VolumeTable& volume_table() {
  static const VolumeTable t = build_volume_table();
  return t;
}

u16 tone_period(u32 channel) {
  const Fme7State& f = state();
  const u16 period = u16(((f.sound_reg[2 * channel + 1] & 0x0F) << 8) | f.sound_reg[2 * channel]);
  // A period of 0 acts as 1 and so does not stall the counter.
  return period ? period : 1;
}

void step_tones() {
  Fme7State& f = state();
  for (u32 c = 0; c < 3; ++c) {
    if (++f.tone_counter[c] < tone_period(c)) continue;
    f.tone_counter[c] = 0;
    // Each full period flips the channel's square output bit.
    f.tone_bits ^= u8(1u << c);
  }
}

// At the end of a ramp the shape decides: stop at 0, hold at one end, turn round, or start over.
void end_of_ramp() {
  Fme7State& f = state();
  const u8 shape = f.sound_reg[kEnvelopeShape];
  if (!(shape & kContinue)) {
    f.env = 0;
    f.hold = 1;
  } else if (shape & kHold) {
    f.hold = 1;
    // Example: a falling ramp (up 0) with hold and alternate set ends at 31; with hold alone it
    // ends at 0.
    f.env = (f.up != 0) == ((shape & kAlternate) != 0) ? 0 : kEnvelopeTop;
  } else if (shape & kAlternate) {
    f.up ^= 1;
  } else {
    f.env = f.up ? 0 : kEnvelopeTop;
  }
}

void step_envelope() {
  Fme7State& f = state();
  const u16 period = u16(f.sound_reg[kEnvelopePeriodLow] | f.sound_reg[kEnvelopePeriodLow + 1] << 8);
  // The envelope moves one step per period of 16-cycle ticks.
  if (++f.count < (period ? period : 1)) return;
  f.count = 0;
  if (f.hold) return;
  if (f.up && f.env < kEnvelopeTop)
    ++f.env;
  else if (!f.up && f.env > 0)
    --f.env;
  else
    end_of_ramp();
}

void step_noise() {
  Fme7State& f = state();
  f.noise_toggle ^= 1;
  // Noise advances on every other tick, so its period counts 32-cycle units.
  if (f.noise_toggle) return;
  const u8 period = f.sound_reg[kNoisePeriod] & 0x1F;
  if (++f.noise_counter < (period ? period : 1)) return;
  f.noise_counter = 0;
  // 17-bit shift register: bit 0 XOR bit 3 goes into bit 16.
  f.lfsr = (((f.lfsr ^ (f.lfsr >> 3)) & 1) << 16) | (f.lfsr >> 1);
}

double channel_level(u32 channel) {
  const Fme7State& f = state();
  const u8 mixer = f.sound_reg[kMixer];
  // A set mixer bit disables that source, so the channel's gate counts it as always on.
  const bool tone = (mixer >> channel & 1) || (f.tone_bits >> channel & 1);
  const bool noise = (mixer >> (channel + 3) & 1) || (f.lfsr & 1);
  if (!tone || !noise) return 0.0;
  const u8 volume = f.sound_reg[8 + channel];
  if (volume & kUseEnvelope) return volume_table().level[f.env & kEnvelopeTop];
  const u8 v = volume & 0x0F;
  // Fixed volume v uses entry 2v+1: 15 gives entry 31 (full) and 1 gives entry 3.
  return v ? volume_table().level[2 * v + 1] : 0.0;
}

}  // namespace

void sunsoft5b_power_on() { state().lfsr = 1; }

// Register 13 restarts the envelope: rising from 0 with the attack bit, else falling from 31.
void sunsoft5b_write(u8 value) {
  Fme7State& f = state();
  if (f.sound_address >= kRegisters) return;
  f.sound_reg[f.sound_address] = value;
  if (f.sound_address != kEnvelopeShape) return;
  f.up = (value & kAttack) ? 1 : 0;
  f.env = f.up ? 0 : kEnvelopeTop;
  f.hold = 0;
  f.count = 0;
}

void sunsoft5b_cpu_cycle() {
  Fme7State& f = state();
  if (++f.sound_prescaler < kCyclesPerStep) return;
  f.sound_prescaler = 0;
  step_tones();
  step_envelope();
  step_noise();
}

double sunsoft5b_sample() { return (channel_level(0) + channel_level(1) + channel_level(2)) * kLevelScale; }

}  // namespace tw
