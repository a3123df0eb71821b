#include "cart/boards/namco163_audio.h"

#include <cmath>

#include "cart/cartridge.h"

namespace tw {

namespace {

constexpr u8 kCyclesPerUpdate = 15;
constexpr u8 kFirstChannel = 7;
constexpr u8 kChannelRegisters = 0x40;
constexpr u8 kSilenced = 0x40;  // $E000 bit 6
constexpr double kLevelScale = 0.1488 / 225.0;

Namco163State& state() { return cart.regs.namco163; }
u8* sound_ram() { return cart.internal_ram; }

// The board's mixing resistor differs between cartridges; the submapper names it. Submapper 2
// and unknown submappers are silent.
constexpr u8 kGainSubmappers = 6;

struct GainTable {
  double gain[kGainSubmappers];
};

GainTable build_gain_table() {
  static constexpr double kGainDb[kGainSubmappers] = {12.0, 12.0, 0.0, 12.0, 16.5, 18.75};
  GainTable t{};
  for (u8 s = 0; s < kGainSubmappers; ++s) t.gain[s] = s == 2 ? 0.0 : std::pow(10.0, kGainDb[s] / 20.0);
  return t;
}

double output_gain() {
  static const GainTable t = build_gain_table();
  const u8 submapper = cart.header.submapper;
  return submapper < kGainSubmappers ? t.gain[submapper] : 0.0;
}

bool silenced() { return state().prg[0] & kSilenced; }

u8 last_active_channel() { return u8(kFirstChannel - ((sound_ram()[0x7F] >> 4) & 7)); }

i16 update_channel(u32 channel) {
  u8* r = sound_ram() + kChannelRegisters + 8 * channel;
  const u32 frequency = r[0] | u32(r[2]) << 8 | u32(r[4] & 3) << 16;
  const u32 length = u32(64 - (r[4] >> 2)) << 18;
  const u32 phase = ((r[1] | u32(r[3]) << 8 | u32(r[5]) << 16) + frequency) % length;
  r[1] = u8(phase);
  r[3] = u8(phase >> 8);
  r[5] = u8(phase >> 16);
  const u32 index = ((phase >> 16) + r[6]) & 0xFF;
  const u8 byte = sound_ram()[index >> 1];
  const int sample = (index & 1) ? byte >> 4 : byte & 0x0F;
  return i16((sample - 8) * (r[7] & 0x0F));
}

// After the last active channel, or below it when a game has just lowered the channel count, the
// cursor goes back to channel 7.
void advance_cursor(u8 channel) {
  state().channel_cursor = channel <= last_active_channel() ? kFirstChannel : u8(channel - 1);
}

}  // namespace

void namco163_audio_cpu_cycle() {
  Namco163State& n = state();
  if (silenced()) return;
  if (++n.sound_prescaler < kCyclesPerUpdate) return;
  n.sound_prescaler = 0;
  const u8 channel = n.channel_cursor & 7;
  n.sound_output = update_channel(channel);
  advance_cursor(channel);
}

double namco163_audio_sample() {
  if (silenced()) return 0.0;
  return state().sound_output * output_gain() * kLevelScale;
}

}  // namespace tw
