/*
 * Emulates the disk system's sound unit one CPU cycle at a time: fds_sound_clock ticks both
 * envelopes, steps the modulator, then steps the wave and, on the console profile, feeds the
 * output through a one-pole low-pass. Register writes in fds_sound_write change the shared
 * fds_sound record and often recompute the modulator's pitch adjustment, which the wave reads on
 * every step. side_state stays outside the saved record: fds_sound_reset sets its profile flags,
 * and fds_sound_frame sends the frame's step counts to the event ring and then clears them. The
 * same record is also written as state text, as a save-state image through the field tables, and
 * as a frame-log block.
 */
#include "fds/fds_sound.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/event_ring.h"
#include "base/field_table.h"
#include "fds/disk_image.h"

namespace tw {

FdsSound fds_sound;

namespace {

// Beside the saved record: what the profile asks for, the adapter's output filter and the frame's
// step counts for the event ring.
struct SoundSide {
  // Set by fds_sound_reset for every profile except kProfileMesen; it picks the branch step_wave
  // takes and whether register writes recompute the pitch.
  bool later;   // the corrected behaviour of mesen2 and the console
  bool filter;  // the adapter's 2 kHz low-pass (the console)
  // Low-pass state: it only moves while filter is set, and fds_sound_sample returns it in place of
  // the plain output.
  double filtered;
  // Wave and modulator position advances since the last fds_sound_frame.
  u32 wave_steps;
  u32 mod_steps;
};
SoundSide side_state;

// Indexed by master_vol; with the largest wave value and gain it keeps out at 63 or below:
// 63*36*32/1152 = 63.
constexpr u8 kMasterFactor[4] = {36, 24, 17, 14};
// Added to the modulator counter for table entries 0..7; entry 4 resets the counter to 0 instead,
// so its 0 here is never used.
constexpr i8 kModSteps[8] = {0, 1, 2, 4, 0, -4, -2, -1};
constexpr u8 kModReset = 4;
constexpr u8 kMaxEnvelopeGain = 32;
constexpr double kPlainScale = 0.004;
constexpr double kFilteredScale = 0.00566917917977328;
constexpr double kCpuClockHz = 1789772.6666666667;
constexpr double kFilterHz = 2000.0;
// One-pole coefficient for a 2 kHz cutoff sampled at the CPU clock: 1 - exp(-2π*2000/1789772.67),
// about 0.007 of the gap closed each cycle.
const double kFilterAlpha = 1.0 - std::exp(-2.0 * std::numbers::pi * kFilterHz / kCpuClockHz);

enum EnvelopeKind : u16 { kVolumeEnvelope = 0, kModEnvelope = 1 };

// Timer length in cycles is (8*speed + 8)*master_speed: speed 0 at the reset speed 232 gives 1856,
// and speed 63 gives 118784; a master_speed of 0 gives 0.
void reload_timer(FdsEnvelope& e) { e.timer = (8 * e.speed + 8) * fds_sound.sound.master_speed; }

// Multiplies counter by the modulator gain, divides by 16 with rounding, wraps into -64..191,
// scales by the wave pitch, and divides by 64 rounding on bit 5. Example: counter 3, gain 3 gives
// 9, which shifts to 0 with remainder 9 and rounds up to 2; counter 10, gain 8 gives 5, and at
// freq 256 out is 1280>>6 = 20.
void update_pitch() {
  FdsSound& s = fds_sound;
  int t = s.mod.counter * s.mod_env.gain;
  const int remainder = t & 0xF;
  t >>= 4;
  // Rounding applies only when bits were dropped and bit 7 is clear: +2 for a positive counter, -1
  // for a negative one.
  if (remainder != 0 && !(t & 0x80)) t += s.mod.counter < 0 ? -1 : 2;
  if (t >= 192) t -= 256;
  if (t < -64) t += 256;
  t *= s.vol.freq;
  s.mod.out = (t >> 6) + ((t & 0x20) ? 1 : 0);
}

// Counts the timer down once per call and steps the gain only on the call that finds it at 1,
// reloading it at the same moment.
void tick_envelope(FdsEnvelope& e, EnvelopeKind kind) {
  if (e.off) return;
  const i32 before = e.timer;
  // Guard so that a timer left below zero keeps counting down without overflowing past INT_MIN.
  if (before != INT_MIN) e.timer = before - 1;
  if (before != 1) return;
  reload_timer(e);
  // Increase stops at 32 and decrease at 0; a gain above 32 set in direct mode never rises, it
  // only falls.
  const u8 gain = e.inc ? (e.gain < kMaxEnvelopeGain ? u8(e.gain + 1) : e.gain) : (e.gain > 0 ? u8(e.gain - 1) : 0);
  if (gain != e.gain) {
    e.gain = gain;
    // An event is sent only when the gain actually changed.
    ring_event(kRingFdsEnv, kind, gain);
  }
  // The modulator envelope's gain feeds update_pitch, so each of its steps changes the pitch.
  if (kind == kModEnvelope) update_pitch();
}

void tick_envelopes() {
  const FdsWave& w = fds_sound.sound;
  // Halt, the envelope-disable bit or a master speed of 0 freezes both envelopes.
  if (w.halt || w.env_disabled || w.master_speed == 0) return;
  tick_envelope(fds_sound.vol, kVolumeEnvelope);
  tick_envelope(fds_sound.mod_env, kModEnvelope);
}

// Adds the modulator pitch to a 16-bit accumulator and steps only on a carry: acc 0xFFF0 + freq
// 0x20 = 0x10010 leaves 0x0010 and takes one step.
void step_modulator() {
  FdsSound& s = fds_sound;
  if (s.mod.disabled || s.mod_env.freq == 0) return;
  const u32 sum = u32(s.mod.acc) + s.mod_env.freq;
  s.mod.acc = u16(sum);
  if (sum <= 0xFFFF) return;
  const u8 entry = s.mod_table[s.mod.pos & 63] & 7;
  int counter = entry == kModReset ? 0 : s.mod.counter + kModSteps[entry];
  // Counter wraps into -64..63: 62 + 4 = 66 becomes -62.
  if (counter >= 64) counter -= 128;
  if (counter < -64) counter += 128;
  s.mod.counter = i8(counter);
  s.mod.pos = u8((s.mod.pos + 1) & 63);
  ++side_state.mod_steps;
  update_pitch();
}

void update_output() {
  FdsSound& s = fds_sound;
  // On the later profile, out keeps its last value while wave RAM is open for writing.
  if (side_state.later && s.sound.wave_write) return;
  // Direct mode can set gain up to 63, but the output uses at most 32; master_vol 3 with wave 63
  // gives 63*14*32/1152 = 24.
  const u32 gain = s.vol.gain < kMaxEnvelopeGain ? s.vol.gain : kMaxEnvelopeGain;
  s.sound.out = u8(s.wave[s.sound.pos & 63] * kMasterFactor[s.sound.master_vol & 3] * gain / 1152);
}

// Advances the wave by the pitch plus the modulator's adjustment. On the later profile, halt or a
// pitch of 0 or less only pauses the position, because a $4083 write resets it. Otherwise halt
// forces the position to 0 on every cycle, and wave writing also freezes it.
void step_wave() {
  FdsSound& s = fds_sound;
  const int a = s.vol.freq + s.mod.out;
  if (side_state.later) {
    update_output();
    if (s.sound.halt || a <= 0) return;
  } else if (s.sound.halt) {
    s.sound.pos = 0;
    update_output();
    return;
  } else {
    update_output();
    if (a <= 0 || s.sound.wave_write) return;
  }
  // The same carry rule as the modulator: each overflow of the 16-bit accumulator moves one of the
  // 64 wave steps.
  const u32 sum = u32(s.sound.acc) + u32(a);
  s.sound.acc = u16(sum);
  if (sum <= 0xFFFF) return;
  s.sound.pos = u8((s.sound.pos + 1) & 63);
  ++side_state.wave_steps;
}

// Speed, increase and direct mode of an envelope register ($4080, $4084).
void write_envelope(FdsEnvelope& e, u8 value) {
  e.speed = value & 0x3F;
  e.inc = (value >> 6) & 1;
  e.off = (value >> 7) & 1;
  reload_timer(e);
  // In direct mode the gain takes the low six bits, so it can reach 63.
  if (e.off) e.gain = value & 0x3F;
}

// --- Field tables: state text, save-state image ----------------------------------------------------

using E = FdsEnvelope;
// The numbers are byte offsets in the envelope's image slice; freq takes two bytes and timer four,
// so the slice ends at kEnvelopeImageSize.
constexpr Field kEnvelopeFields[] = {
    TW_FIELD(E, speed, 0, FieldText::hex), TW_FIELD(E, gain, 1, FieldText::hex),
    TW_FIELD(E, off, 2, FieldText::hex),   TW_FIELD(E, inc, 3, FieldText::hex),
    TW_FIELD(E, freq, 4, FieldText::hex),  TW_FIELD(E, timer, 6, FieldText::decimal),
};
constexpr size_t kEnvelopeImageSize = 10;

using M = FdsModulator;
constexpr Field kModulatorFields[] = {
    TW_FIELD(M, counter, 0, FieldText::decimal), TW_FIELD(M, disabled, 1, FieldText::hex),
    TW_FIELD(M, pos, 2, FieldText::decimal),     TW_FIELD(M, acc, 3, FieldText::hex),
    TW_FIELD(M, out, 5, FieldText::decimal),
};
constexpr size_t kModulatorImageSize = 9;

using W = FdsWave;
constexpr Field kWaveFields[] = {
    TW_FIELD(W, master_speed, 0, FieldText::hex), TW_FIELD(W, env_disabled, 1, FieldText::hex),
    TW_FIELD(W, halt, 2, FieldText::hex),         TW_FIELD(W, master_vol, 3, FieldText::hex),
    TW_FIELD(W, wave_write, 4, FieldText::hex),   TW_FIELD(W, pos, 5, FieldText::decimal),
    TW_FIELD(W, acc, 6, FieldText::hex),          TW_FIELD(W, out, 8, FieldText::decimal),
};
constexpr size_t kWaveImageSize = 9;

using S = FdsSound;
constexpr Field kTableFields[] = {
    TW_FIELD(S, wave, 0, FieldText::bytes),
    TW_FIELD(S, mod_table, 64, FieldText::bytes),
};

// Image layout: vol at 0..9, mod_env at 10..19, mod at 20..28, sound at 29..37 and the two 64-byte
// tables at 38..165.
constexpr size_t kVolImage = 0;
constexpr size_t kModEnvImage = kVolImage + kEnvelopeImageSize;
constexpr size_t kModImage = kModEnvImage + kEnvelopeImageSize;
constexpr size_t kWaveImage = kModImage + kModulatorImageSize;
constexpr size_t kTablesImage = kWaveImage + kWaveImageSize;
static_assert(kTablesImage + 128 == kFdsSoundImageSize);

// Little-endian writes into the frame log's block.
struct BlockWriter {
  u8* at;
  void byte(u32 v) { *at++ = u8(v); }
  void word(u32 v) {
    byte(v);
    byte(v >> 8);
  }
  void dword(u32 v) {
    word(v);
    word(v >> 16);
  }
  void bytes(const u8* p, size_t n) {
    std::memcpy(at, p, n);
    at += n;
  }
};

// Eleven bytes per envelope, each ending with master_speed, so the block carries it twice.
void put_envelope(BlockWriter& w, const FdsEnvelope& e) {
  w.byte(e.speed);
  w.byte(e.gain);
  w.byte(e.off);
  w.byte(e.inc);
  w.word(e.freq);
  w.dword(u32(e.timer));
  w.byte(fds_sound.sound.master_speed);
}

}  // namespace

void fds_sound_reset(int profile) {
  fds_sound = {};
  fds_sound.sound.master_speed = 232;
  // Only kProfileHardware enables the filter; the filter state and step counts start from zero.
  side_state = {profile != kProfileMesen, profile == kProfileHardware, 0.0, 0, 0};
}

// The modulator steps before the wave, so a change in pitch applies to that same cycle's wave
// step.
void fds_sound_clock() {
  tick_envelopes();
  step_modulator();
  step_wave();
  if (side_state.filter)
    side_state.filtered += (fds_sound.sound.out * kFilteredScale - side_state.filtered) * kFilterAlpha;
}

void fds_sound_write(u16 address, u8 value) {
  FdsSound& s = fds_sound;
  if (address >= 0x4040 && address <= 0x407F) {
    // Wave RAM takes writes only while $4089 bit 7 is set, and stores six bits.
    if (s.sound.wave_write) s.wave[address & 63] = value & 0x3F;
    return;
  }
  switch (address) {
    case 0x4080:
      write_envelope(s.vol, value);
      if (side_state.later) update_pitch();
      break;
    case 0x4082:
      // The 12-bit pitch is split across registers: $4082 = 0x34 and $4083 low nibble 0x2 give
      // 0x234.
      s.vol.freq = u16((s.vol.freq & 0xF00) | value);
      if (side_state.later) update_pitch();
      break;
    case 0x4083:
      s.vol.freq = u16((s.vol.freq & 0xFF) | (value & 0x0F) << 8);
      s.sound.env_disabled = (value >> 6) & 1;
      s.sound.halt = (value >> 7) & 1;
      // Disabling the envelopes reloads both timers, so they restart their full length when
      // enabled again.
      if (s.sound.env_disabled) {
        reload_timer(s.vol);
        reload_timer(s.mod_env);
      }
      // On the later profile, halt resets the position here, once, and step_wave does not reset it
      // again.
      if (side_state.later && s.sound.halt) s.sound.pos = 0;
      if (side_state.later) update_pitch();
      break;
    case 0x4084:
      write_envelope(s.mod_env, value);
      update_pitch();
      break;
    case 0x4085:
      // A 7-bit two's-complement value: 0x3F gives 63 and 0x7F gives -1.
      s.mod.counter = i8((value & 0x40) ? (value & 0x7F) - 128 : (value & 0x7F));
      update_pitch();
      break;
    case 0x4086: s.mod_env.freq = u16((s.mod_env.freq & 0xF00) | value); break;
    case 0x4087:
      s.mod_env.freq = u16((s.mod_env.freq & 0xFF) | (value & 0x0F) << 8);
      s.mod.disabled = (value >> 7) & 1;
      if (s.mod.disabled) s.mod.acc = 0;
      break;
    case 0x4088:
      // The table takes writes only while the modulator is disabled; each write fills two
      // neighbouring entries and moves pos by 2, so 32 writes fill all 64.
      if (!s.mod.disabled) break;
      s.mod_table[s.mod.pos & 63] = s.mod_table[(s.mod.pos + 1) & 63] = value & 7;
      s.mod.pos = u8((s.mod.pos + 2) & 63);
      break;
    case 0x4089:
      s.sound.wave_write = (value >> 7) & 1;
      s.sound.master_vol = value & 3;
      break;
    case 0x408A: s.sound.master_speed = value; break;
    default: break;
  }
}

bool fds_sound_read(u16 address, u8 open_bus, u8& value) {
  const FdsSound& s = fds_sound;
  u8 level;
  if (address >= 0x4040 && address <= 0x407F)
    level = s.sound.wave_write ? s.wave[address & 63] : s.wave[s.sound.pos & 63];
  else if (address == 0x4090)
    level = s.vol.gain;
  else if (address == 0x4092)
    level = s.mod_env.gain;
  else
    return false;
  // The top two bits come from open bus and the low six from the level.
  value = u8((open_bus & 0xC0) | (level & 0x3F));
  return true;
}

double fds_sound_sample() { return side_state.filter ? side_state.filtered : fds_sound.sound.out * kPlainScale; }

// Sends an event only for a frame with steps; the modulator count is clamped to 16 bits, and the
// wave count goes out whole.
void fds_sound_frame() {
  if (side_state.wave_steps || side_state.mod_steps) {
    const u16 mod_steps = side_state.mod_steps > 0xFFFF ? 0xFFFF : u16(side_state.mod_steps);
    ring_event(kRingFdsAudio, mod_steps, side_state.wave_steps);
  }
  side_state.wave_steps = side_state.mod_steps = 0;
}

void fds_sound_state_lines(std::FILE* out) {
  write_field_lines(out, "fds.vol.", kEnvelopeFields, &fds_sound.vol);
  write_field_lines(out, "fds.mod.", kEnvelopeFields, &fds_sound.mod_env);
  // Modulator and its envelope share the "fds.mod." prefix.
  write_field_lines(out, "fds.mod.", kModulatorFields, &fds_sound.mod);
  write_field_lines(out, "fds.sound.", kWaveFields, &fds_sound.sound);
  write_field_lines(out, "fds.", kTableFields, &fds_sound);
}

void store_fds_sound_image(u8* image) {
  store_fields(kEnvelopeFields, &fds_sound.vol, image + kVolImage);
  store_fields(kEnvelopeFields, &fds_sound.mod_env, image + kModEnvImage);
  store_fields(kModulatorFields, &fds_sound.mod, image + kModImage);
  store_fields(kWaveFields, &fds_sound.sound, image + kWaveImage);
  store_fields(kTableFields, &fds_sound, image + kTablesImage);
}

// Slices are read back at the same offsets store_fds_sound_image used.
void load_fds_sound_image(const u8* image) {
  load_fields(kEnvelopeFields, image + kVolImage, &fds_sound.vol);
  load_fields(kEnvelopeFields, image + kModEnvImage, &fds_sound.mod_env);
  load_fields(kModulatorFields, image + kModImage, &fds_sound.mod);
  load_fields(kWaveFields, image + kWaveImage, &fds_sound.sound);
  load_fields(kTableFields, image + kTablesImage, &fds_sound);
}

// Block is 22 bytes of envelopes, 5 of modulator, 64 of table, 4 of out, 6 of wave flags and
// accumulator, 4 zero, 2 of position and output, and 64 of wave: 171 in all.
void fds_sound_frame_block(u8* block) {
  const FdsSound& s = fds_sound;
  BlockWriter w{block};
  put_envelope(w, s.vol);
  put_envelope(w, s.mod_env);
  w.byte(u8(s.mod.counter));
  w.byte(s.mod.disabled);
  w.byte(s.mod.pos);
  w.word(s.mod.acc);
  w.bytes(s.mod_table, sizeof s.mod_table);
  w.dword(u32(s.mod.out));
  w.byte(s.sound.wave_write);
  w.byte(s.sound.env_disabled);
  w.byte(s.sound.halt);
  w.byte(s.sound.master_vol);
  w.word(s.sound.acc);
  w.dword(0);
  w.byte(s.sound.pos);
  w.byte(s.sound.out);
  w.bytes(s.wave, sizeof s.wave);
}

}  // namespace tw
