/*
 * Runs the VRC6's two pulse channels and its sawtooth from the register file in
 * cart.regs.vrc6_audio, where each channel owns three bytes of ch_reg. A write with register 2's
 * bit 7 clear restarts that channel. On each CPU cycle, unless the control register's halt bit is
 * set, every channel's timer counts down. At zero the timer reloads from the 12-bit period,
 * shortened by the control register, and steps the channel if it is enabled. A sample sums the
 * accumulator's top five bits and both pulse levels, then negates the sum.
 */
#include "cart/boards/vrc6_audio.h"

#include "base/field_table.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"

namespace tw {

namespace {

constexpr u32 kSawtooth = 2;
constexpr u8 kPulseTopStep = 15;
constexpr u8 kSawtoothSteps = 14;
constexpr u8 kEnable = 0x80;
constexpr u8 kHalt = 0x01;
constexpr double kLevelScale = 0.00992;

Vrc6AudioState& state() { return cart.regs.vrc6_audio; }

// Channel c's registers are ch_reg[3c] to ch_reg[3c + 2], so the sawtooth's register 1 is
// ch_reg[7].
u8 reg(u32 channel, u32 index) { return state().ch_reg[3 * channel + index]; }
bool enabled(u32 channel) { return reg(channel, 2) & kEnable; }

// Bit 2 shortens every period by eight bits, else bit 1 by four.
u32 period_shift() {
  const u8 control = state().control;
  if (control & 0x04) return 8;
  return (control & 0x02) ? 4 : 0;
}

// Register 2's low nibble gives period bits 8-11 and register 1 gives bits 0-7; for example 0x0F
// and 0xFF with control bit 1 set give 0xFFF >> 4 = 0xFF.
u16 period(u32 channel) { return u16((((reg(channel, 2) & 0x0F) << 8) | reg(channel, 1)) >> period_shift()); }

// A pulse restarts at step 15, where its count-down begins; the sawtooth restarts at step 0 with
// an empty accumulator.
void restart_channel(u32 channel) {
  Vrc6AudioState& v = state();
  if (channel == kSawtooth) {
    v.step[channel] = 0;
    v.accumulator = 0;
  } else {
    v.step[channel] = kPulseTopStep;
  }
}

// The sawtooth adds its rate on every even step and starts over after step 13.
void step_sawtooth() {
  Vrc6AudioState& v = state();
  // Steps 1-13 run and step 14 wraps to 0; with rate 16 the accumulator reads 16, 32 and so on up
  // to 96 at steps 2 to 12, with u8 wrap once six times the rate passes 255.
  if (++v.step[kSawtooth] >= kSawtoothSteps) {
    v.step[kSawtooth] = 0;
    v.accumulator = 0;
  } else if ((v.step[kSawtooth] & 1) == 0) {
    v.accumulator = u8(v.accumulator + (reg(kSawtooth, 0) & 0x3F));
  }
}

void step_channel(u32 channel) {
  Vrc6AudioState& v = state();
  if (channel == kSawtooth)
    step_sawtooth();
  else
    v.step[channel] = u8((v.step[channel] - 1) & 0x0F);
}

// Bit 7 of register 0 holds the pulse high whatever its duty.
u32 pulse_output(u32 channel) {
  const u8 r0 = reg(channel, 0);
  if (!enabled(channel)) return 0;
  // With the step counting down, a duty d holds the output high on steps 0 to d, which is d + 1
  // steps of sixteen; for example d = 7 gives half the cycle.
  const bool high = (r0 & 0x80) || ((r0 >> 4) & 7) >= state().step[channel];
  return high ? (r0 & 0x0F) : 0;
}

}  // namespace

void vrc6_audio_power_on() { state().step[0] = state().step[1] = kPulseTopStep; }

void vrc6_audio_write(u32 channel, u32 index, u8 value) {
  state().ch_reg[3 * channel + index] = value;
  // A disabled channel restarts here, so re-enabling it begins a fresh cycle.
  if (index == 2 && !(value & kEnable)) restart_channel(channel);
}

// Only bits 0-2 are kept: the halt bit and the two period shifts.
void vrc6_audio_control(u8 value) { state().control = value & 7; }

void vrc6_audio_cpu_cycle() {
  Vrc6AudioState& v = state();
  if (v.control & kHalt) return;
  for (u32 c = 0; c < 3; ++c) {
    // A period p steps the channel every p + 1 cycles; a disabled channel still reloads its timer
    // but keeps its step.
    if (v.timer[c] != 0) {
      --v.timer[c];
      continue;
    }
    v.timer[c] = period(c);
    if (enabled(c)) step_channel(c);
  }
}

// The chip's output is inverted against the console's own channels.
double vrc6_audio_sample() {
  const u32 sum = u32(state().accumulator >> 3) + pulse_output(0) + pulse_output(1);
  // The sum reaches at most 31 + 15 + 15 = 61 before kLevelScale scales it.
  return -double(sum) * kLevelScale;
}

u64 vrc6_audio_hash_step(u64 h) { return horner_field_values(kVrc6AudioFields, &state(), h); }

void vrc6_audio_state_lines(std::FILE* out) {
  const Vrc6AudioState& v = state();
  write_field_lines(out, "cart.vrc6.", kVrc6AudioFields, &v);
  for (u32 c = 0; c < 3; ++c)
    std::fprintf(out, "cart.vrc6.ch%u %02X %02X %02X timer=%u step=%u\n", c, reg(c, 0), reg(c, 1), reg(c, 2),
                 unsigned(v.timer[c]), unsigned(v.step[c]));
}

}  // namespace tw
