/*
 * Implements the two pulse channels, the triangle, the noise channel and the four length units on
 * top of the shared apu record. write_tone_register decodes $4000-$400F writes. apu_clock drives
 * the clock_* entry points on quarter, half and timer cycles, and the *_level functions give each
 * channel's current 0-15 output for mixing. A length reload is requested at the write and applied
 * by a later clock_length_units call, which also re-reads the halt bits from the stored registers.
 */
#include "apu/apu_channels.h"

#include <algorithm>

#include "apu/apu.h"
#include "base/console.h"

namespace tw {

namespace {

// Read from bit 7 - step.
constexpr u8 kDutyPatterns[4] = {0x40, 0x60, 0x78, 0x9F};

// Indexed by the low four bits of a $400E write.
constexpr u16 kNoisePeriodsNtsc[16] = {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068};
constexpr u16 kNoisePeriodsPal[16] = {4, 8, 14, 30, 60, 88, 118, 148, 188, 236, 354, 472, 708, 944, 1890, 3778};

// Indices into apu.reg for the triangle control ($4008), noise control ($400C) and noise mode
// ($400E) registers.
constexpr u8 kTriangleControl = 0x8;
constexpr u8 kNoiseControl = 0xC;
constexpr u8 kNoiseMode = 0xE;

u8 pulse_control(int channel) { return apu.reg[channel * 4]; }
u8 sweep_control(int channel) { return apu.reg[channel * 4 + 1]; }

// A write to a disabled unit requests nothing; clock_length_unit applies the value later.
void request_length_reload(int unit, u8 value) {
  if (!length_byte(unit, kLenEnabled)) return;
  length_byte(unit, kLenReloadPending) = 1;
  length_byte(unit, kLenReloadValue) = length_count_for(value);
}

void write_pulse_register(int channel, int index, u8 value) {
  PulseChannel& p = apu.pulse[channel];
  switch (index) {
    case 1: p.sweep_reload = 1; break;
    // The low byte replaces period bits 0-7. The register 3 write sets bits 8-10 and restarts the
    // step and the envelope.
    case 2: p.period = u16((p.period & 0x700) | value); break;
    case 3:
      request_length_reload(channel, value);
      p.period = u16((p.period & 0xFF) | (value & 7) << 8);
      p.step = 0;
      p.env_start = 1;
      break;
    default: break;
  }
}

template <class Channel>
void clock_envelope(Channel& c, u8 control) {
  if (c.env_start) {
    c.env_start = 0;
    c.env_decay = 15;
    c.env_divider = control & 15;
    return;
  }
  // For example, volume bits of 3 give a divider of 3, so decay drops once every four quarter
  // clocks. With control bit 5 set, decay wraps from 0 to 15.
  if (c.env_divider > 0) {
    --c.env_divider;
    return;
  }
  c.env_divider = control & 15;
  if (c.env_decay > 0)
    --c.env_decay;
  else if (control & 0x20)
    c.env_decay = 15;
}

// Bit 4 selects the constant volume in the low nibble over the decaying envelope.
u8 envelope_volume(u8 control, u8 decay) { return control & 0x10 ? control & 15 : decay; }

void clock_linear_counter() {
  TriangleChannel& t = apu.triangle;
  const u8 control = apu.reg[kTriangleControl];
  if (t.linear_reload)
    t.linear = control & 0x7F;
  else if (t.linear > 0)
    --t.linear;
  // The reload flag survives while control bit 7 is set, so the counter reloads on every quarter
  // clock.
  if (!(control & 0x80)) t.linear_reload = 0;
}

// Pulse 1 negates in ones' complement, pulse 2 in two's complement.
int sweep_target(int channel) {
  // For example, period 0x100 with shift 1 gives change 0x80. Adding yields 0x180; negating yields
  // 0x7F on pulse 1 and 0x80 on pulse 2. Results below 0 are held at 0.
  const PulseChannel& p = apu.pulse[channel];
  const u8 control = sweep_control(channel);
  const int change = p.period >> (control & 7);
  if (!(control & 0x08)) return p.period + change;
  return std::max(0, p.period - change - (channel == 0 ? 1 : 0));
}

void clock_sweep(int channel) {
  PulseChannel& p = apu.pulse[channel];
  const u8 control = sweep_control(channel);
  if (p.sweep_divider == 0) {
    const int target = sweep_target(channel);
    // The period changes only with the sweep enabled (bit 7), a nonzero shift, a period above 7
    // and a target under 2048. The divider then reloads either way.
    if ((control & 0x80) && (control & 7) && p.period > 7 && target < 2048) p.period = u16(target);
  } else if (!p.sweep_reload) {
    --p.sweep_divider;
    return;
  }
  p.sweep_reload = 0;
  p.sweep_divider = (control >> 4) & 7;
}

// On a half clock a reload into a running counter is dropped, and a reload into a stopped one
// stays pending for one more cycle.
void clock_length_unit(int unit, bool half) {
  u8& counter = length_byte(unit, kLenCounter);
  u8& pending = length_byte(unit, kLenReloadPending);
  if (!half) {
    if (pending) counter = length_byte(unit, kLenReloadValue);
    pending = 0;
    return;
  }
  // reloaded keeps a counter just loaded on this half clock from also being decremented.
  bool reloaded = false;
  if (pending) {
    if (counter == 0) {
      counter = length_byte(unit, kLenReloadValue);
      reloaded = true;
    } else {
      pending = 0;
    }
  }
  // A disabled unit is held at 0 on every half clock.
  if (!length_byte(unit, kLenEnabled))
    counter = 0;
  else if (counter != 0 && !reloaded && !length_byte(unit, kLenHalt))
    --counter;
}

void take_halt_flags() {
  length_byte(kLengthPulse1, kLenHalt) = (apu.reg[0x0] >> 5) & 1;
  length_byte(kLengthPulse2, kLenHalt) = (apu.reg[0x4] >> 5) & 1;
  length_byte(kLengthTriangle, kLenHalt) = (apu.reg[kTriangleControl] >> 7) & 1;
  length_byte(kLengthNoise, kLenHalt) = (apu.reg[kNoiseControl] >> 5) & 1;
}

// Called on get cycles only, so each pulse step lasts 2 * (period + 1) CPU cycles.
void clock_pulse_timer(PulseChannel& p) {
  if (p.timer > 0) {
    --p.timer;
    return;
  }
  p.timer = p.period;
  p.step = (p.step + 1) & 7;
}

// Periods 0 and 1 would be ultrasonic; the output holds its level instead.
void clock_triangle_timer() {
  TriangleChannel& t = apu.triangle;
  if (t.timer > 0) {
    --t.timer;
  } else {
    t.timer = t.period;
    if (length_byte(kLengthTriangle, kLenCounter) != 0 && t.linear != 0) t.step = (t.step + 1) & 31;
  }
  // Steps 0-15 give 15 down to 0, and steps 16-31 give 0 up to 15.
  if (t.period > 1) t.output = u8(t.step < 16 ? 15 - t.step : t.step - 16);
}

void clock_noise_timer() {
  NoiseChannel& n = apu.noise;
  if (n.timer > 0) {
    --n.timer;
    return;
  }
  // Reloading period - 1 makes the register shift every period cycles. For example, period 4
  // counts 3, 2, 1, then shifts at 0.
  n.timer = u16(n.period - 1);
  // Mode bit 7 feeds back bit 6 instead of bit 1.
  const int tap = apu.reg[kNoiseMode] & 0x80 ? 6 : 1;
  const u16 feedback = (n.lfsr ^ (n.lfsr >> tap)) & 1;
  n.lfsr = u16(n.lfsr >> 1 | feedback << 14);
}

}  // namespace

bool length_reload_pending() {
  for (int unit = 0; unit < 4; ++unit)
    if (length_byte(unit, kLenReloadPending)) return true;
  return false;
}

void write_tone_register(u16 address, u8 value) {
  const int index = address & 0xF;
  // For example, $4006 gives index 6, which is pulse channel 1, register 2: its period low byte.
  if (index < 8) {
    write_pulse_register(index >> 2, index & 3, value);
    return;
  }
  switch (index) {
    case 0xA: apu.triangle.period = u16((apu.triangle.period & 0x700) | value); break;
    case 0xB:
      request_length_reload(kLengthTriangle, value);
      apu.triangle.linear_reload = 1;
      apu.triangle.period = u16((apu.triangle.period & 0xFF) | (value & 7) << 8);
      break;
    // The period comes from the region's table, picked by the low four bits, not from the written
    // value.
    case 0xE: apu.noise.period = (region.region == kPal ? kNoisePeriodsPal : kNoisePeriodsNtsc)[value & 15]; break;
    case 0xF:
      request_length_reload(kLengthNoise, value);
      apu.noise.env_start = 1;
      break;
    default: break;
  }
}

void set_length_units_enabled(u8 bits) {
  for (int unit = 0; unit < 4; ++unit) {
    const u8 enabled = (bits >> unit) & 1;
    length_byte(unit, kLenEnabled) = enabled;
    // Disabling clears the counter at once, so a $4015 read reports the channel as off
    // immediately.
    if (!enabled) length_byte(unit, kLenCounter) = 0;
  }
}

void clock_envelopes_and_linear_counter() {
  clock_envelope(apu.pulse[0], pulse_control(0));
  clock_envelope(apu.pulse[1], pulse_control(1));
  clock_envelope(apu.noise, apu.reg[kNoiseControl]);
  clock_linear_counter();
}

void clock_sweeps() {
  clock_sweep(0);
  clock_sweep(1);
}

void clock_length_units() {
  // Units are clocked only on half clocks or while a reload is pending. The halt bits are re-read
  // afterwards, so a newly written halt bit first counts on a later clock.
  if (apu.half || length_reload_pending())
    for (int unit = 0; unit < 4; ++unit) clock_length_unit(unit, apu.half);
  take_halt_flags();
}

void clock_channel_timers() {
  // Pulse timers run on get cycles only; the noise and triangle timers run every cycle.
  if (!apu.put) {
    clock_pulse_timer(apu.pulse[0]);
    clock_pulse_timer(apu.pulse[1]);
  }
  clock_noise_timer();
  clock_triangle_timer();
}

u8 pulse_level(int channel) {
  const PulseChannel& p = apu.pulse[channel];
  const u8 control = pulse_control(channel);
  // An empty length counter, a period below 8, a low duty bit or a sweep target of 2048 or more
  // mutes the pulse; the target check applies even with the sweep disabled. For example, duty 0x40
  // at step 1 reads bit 6, its only set bit.
  if (length_byte(channel, kLenCounter) == 0 || p.period < 8) return 0;
  if (!((kDutyPatterns[control >> 6] >> (7 - p.step)) & 1) || sweep_target(channel) >= 2048) return 0;
  return envelope_volume(control, p.env_decay);
}

u8 triangle_level() { return apu.triangle.output; }

u8 noise_level() {
  // Bit 0 of the shift register being set mutes the noise.
  if (length_byte(kLengthNoise, kLenCounter) == 0 || (apu.noise.lfsr & 1)) return 0;
  return envelope_volume(apu.reg[kNoiseControl], apu.noise.env_decay);
}

void tone_channels_power_on() {
  // The seed must be nonzero: an all-zero register feeds back 0 and would never change.
  apu.noise.lfsr = 1;
  apu.noise.period = 4;
  apu.triangle.output = 15;
}

void restart_triangle_sequence() {
  apu.triangle.step = 0;
  // 15 is the level step 0 produces, so the held output matches the restarted step.
  apu.triangle.output = 15;
}

}  // namespace tw
