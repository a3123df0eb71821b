/*
 * Runs the MMC5's two pulse channels one CPU cycle at a time and mixes them with the PCM level
 * into a sample. Each cycle steps both channel timers, and every 7457 cycles clocks the length
 * counters and envelopes. A write to register 3 resets a channel's sequence and restarts its
 * envelope, and $5015 enables or silences each channel. State lives in cart.regs.mmc5, shared with
 * the board code that sets pcm_level.
 */
#include "cart/boards/mmc5_audio.h"

#include "base/length_counter.h"
#include "cart/cartridge.h"

namespace tw {

namespace {

constexpr u16 kFrameDivider = 7457;  // CPU cycles between length and envelope clocks
constexpr u8 kConstantVolume = 0x10;
constexpr u8 kHaltAndLoop = 0x20;
constexpr u8 kDutyPatterns[4] = {0x02, 0x06, 0x1E, 0xF9};
constexpr double kPcmScale = 0.004420049150665695;
constexpr double kPulseScale = 0.00992;

Mmc5State& state() { return cart.regs.mmc5; }

u8 reg(u32 pulse, u32 index) { return state().pulse_reg[4 * pulse + index]; }

// Eleven bits: registers 2 = 0x34 and 3 = 0x02 give 0x234.
u16 period(u32 pulse) { return u16(((reg(pulse, 3) & 0x07) << 8) | reg(pulse, 2)); }

void write_pulse(u32 pulse, u32 index, u8 value) {
  Mmc5State& m = state();
  m.pulse_reg[4 * pulse + index] = value;
  if (index != 3) return;
  // The length loads only while the channel is enabled; the sequence and envelope restart
  // regardless.
  if (m.sound_enable >> pulse & 1) m.pulse_length[pulse] = length_count_for(value);
  m.pulse_step[pulse] = 0;
  m.pulse_env_start[pulse] = 1;
}

void write_enable(u8 value) {
  Mmc5State& m = state();
  m.sound_enable = value & 3;
  for (u32 p = 0; p < 2; ++p)
    if (!(m.sound_enable >> p & 1)) m.pulse_length[p] = 0;
}

// A pending start reloads the divider from the low four bits and sets decay to 15. Otherwise the
// divider counts down, and at 0 decay drops by one or, with bit 5, loops from 0 back to 15.
void clock_envelope(u32 p) {
  Mmc5State& m = state();
  const u8 r0 = reg(p, 0);
  if (m.pulse_env_start[p]) {
    m.pulse_env_start[p] = 0;
    m.pulse_env_divider[p] = r0 & 0x0F;
    m.pulse_env_decay[p] = 15;
    return;
  }
  if (m.pulse_env_divider[p] != 0) {
    --m.pulse_env_divider[p];
    return;
  }
  m.pulse_env_divider[p] = r0 & 0x0F;
  if (m.pulse_env_decay[p] != 0)
    --m.pulse_env_decay[p];
  else if (r0 & kHaltAndLoop)
    m.pulse_env_decay[p] = 15;
}

void clock_frame() {
  Mmc5State& m = state();
  for (u32 p = 0; p < 2; ++p) {
    if (m.pulse_length[p] != 0 && !(reg(p, 0) & kHaltAndLoop)) --m.pulse_length[p];
    clock_envelope(p);
  }
}

void clock_timer(u32 p) {
  Mmc5State& m = state();
  if (m.pulse_timer[p] != 0) {
    --m.pulse_timer[p];
    return;
  }
  // Reloading with period * 2 + 1 advances the 8-step sequence every (period + 1) * 2 cycles:
  // period 0x100 steps every 514.
  m.pulse_timer[p] = u16(period(p) * 2 + 1);
  m.pulse_step[p] = (m.pulse_step[p] + 1) & 7;
}

u32 pulse_output(u32 p) {
  const Mmc5State& m = state();
  const u8 r0 = reg(p, 0);
  // Bits 6-7 of register 0 pick the duty pattern; the step's bit in it gates the output.
  if (m.pulse_length[p] == 0 || !(kDutyPatterns[r0 >> 6] >> (m.pulse_step[p] & 7) & 1)) return 0;
  return (r0 & kConstantVolume) ? (r0 & 0x0F) : (m.pulse_env_decay[p] & 0x0F);
}

}  // namespace

void mmc5_audio_write(u16 address, u8 value) {
  if (address == 0x5015)
    write_enable(value);
  else if (address < 0x5008 && (address & 3) != 1)  // no sweep unit: register 1 does nothing
    write_pulse((address >> 2) & 1, address & 3, value);
}

u8 mmc5_audio_status() {
  const Mmc5State& m = state();
  return u8((m.pulse_length[0] != 0) | (m.pulse_length[1] != 0) << 1);
}

void mmc5_audio_cpu_cycle() {
  Mmc5State& m = state();
  clock_timer(0);
  clock_timer(1);
  if (++m.frame_divider < kFrameDivider) return;
  m.frame_divider = 0;
  clock_frame();
}

double mmc5_audio_sample() {
  const Mmc5State& m = state();
  return -(m.pcm_level * kPcmScale + (pulse_output(0) + pulse_output(1)) * kPulseScale);
}

}  // namespace tw
