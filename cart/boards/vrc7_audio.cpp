#include "cart/boards/vrc7_audio.h"

#include <algorithm>
#include <iterator>

#include "base/field_table.h"
#include "cart/boards/vrc7_fm.h"
#include "cart/cartridge.h"
#include "cart/cartridge_fields.h"

namespace tw {

namespace {

constexpr u8 kSoundReset = 0x40;  // $E000
constexpr u8 kTestRegister = 0x0F;
constexpr u8 kTestMute = 0x04;
// The divider gives the core one sample per 36 CPU cycles on average: 49,715.9 Hz from an NTSC
// CPU clock.
constexpr u64 kPhaseStep = 39374995;
constexpr u64 kPhasePerSample = 1417500000;

Vrc7AudioState& state() { return cart.regs.vrc7_audio; }

// The chip has registers 0x00-0x07, 0x0F and three rows of six channel registers; writes to any
// other address go nowhere.
bool register_exists(u8 address) {
  if (address <= 0x07 || address == kTestRegister) return true;
  const u8 row = address & 0xF0, channel = address & 0x0F;
  return (row == 0x10 || row == 0x20 || row == 0x30) && channel < kVrc7Channels;
}

// Submapper 1 boards have no sound unit.
bool has_sound() { return cart.header.submapper != 1; }

bool in_reset() { return (cart.regs.ctrl & kSoundReset) != 0; }

bool muted() { return in_reset() || (state().reg[kTestRegister] & kTestMute); }

}  // namespace

void vrc7_audio_power_on() {
  state() = {};
  vrc7_fm_reset();
}

// The chip held in reset takes no sound writes.
void vrc7_audio_address(u8 value) {
  if (!in_reset()) state().address = value;
}

void vrc7_audio_data(u8 value) {
  Vrc7AudioState& v = state();
  const u8 address = v.address;
  if (in_reset() || !register_exists(address)) return;
  const u8 previous = v.reg[address];
  v.reg[address] = value;
  vrc7_fm_register_written(v.reg, address, previous);
}

void vrc7_audio_control_written(u8 previous, u8 value) {
  if (!(value & kSoundReset) || (previous & kSoundReset)) return;
  Vrc7AudioState& v = state();
  std::fill(std::begin(v.reg), std::end(v.reg), u8(0));
  v.output = 0;
  vrc7_fm_reset();
}

void vrc7_audio_cpu_cycle() {
  Vrc7AudioState& v = state();
  if (!has_sound()) return;
  v.phase += kPhaseStep;
  if (v.phase < kPhasePerSample) return;
  v.phase -= kPhasePerSample;
  const i16 sample = vrc7_fm_next_sample(v.reg);
  v.output = muted() ? 0 : sample;
}

double vrc7_audio_sample() { return -(state().output / 32768.0); }

u64 vrc7_audio_hash_step(u64 h) {
  h = horner_field_values(kVrc7AudioFields, &state(), h);
  return horner_field_values(kVrc7CoreFields, &vrc7_core, h);
}

void vrc7_audio_state_lines(std::FILE* out) {
  const Vrc7AudioState& v = state();
  write_field_lines(out, "cart.vrc7.", kVrc7AudioFields, &v);
  for (u32 i = 0; i < sizeof v.reg; ++i) std::fprintf(out, "cart.vrc7.reg%02X %02X\n", i, v.reg[i]);
}

}  // namespace tw
