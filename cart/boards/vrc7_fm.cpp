/*
 * Runs the six-channel FM core one core sample at a time and resamples its output to the board's
 * rate. vrc7_fm_next_sample advances a fixed-point position by the core-to-output ratio and runs
 * core_sample once per whole unit, pushing each result into a sixteen-sample history. A
 * windowed-sinc tap set, chosen by the position's fraction, then filters that history. Each core
 * sample ticks the envelope counter and the LFOs, then for every channel steps both operators'
 * phases and envelopes and feeds the modulator into the carrier. Key-on edges from register writes
 * reset phases and stages, and kCoreTable lays vrc7_core out for hashing and saving.
 */
#include "cart/boards/vrc7_fm.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

Vrc7Core vrc7_core;

namespace {

// The fifteen built-in instruments, registers 0-7 each.
constexpr u8 kInstruments[15][8] = {
    {0x03, 0x21, 0x05, 0x06, 0xE8, 0x81, 0x42, 0x27}, {0x13, 0x41, 0x14, 0x0D, 0xD8, 0xF6, 0x23, 0x12},
    {0x11, 0x11, 0x08, 0x08, 0xFA, 0xB2, 0x20, 0x12}, {0x31, 0x61, 0x0C, 0x07, 0xA8, 0x64, 0x61, 0x27},
    {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28}, {0x02, 0x01, 0x06, 0x00, 0xA3, 0xE2, 0xF4, 0xF4},
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07}, {0x23, 0x21, 0x22, 0x17, 0xA2, 0x72, 0x01, 0x17},
    {0x35, 0x11, 0x25, 0x00, 0x40, 0x73, 0x72, 0x01}, {0xB5, 0x01, 0x0F, 0x0F, 0xA8, 0xA5, 0x51, 0x02},
    {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12}, {0x71, 0x23, 0x11, 0x06, 0x65, 0x74, 0x18, 0x16},
    {0x01, 0x02, 0xD3, 0x05, 0xC9, 0x95, 0x03, 0x02}, {0x61, 0x63, 0x0C, 0x00, 0x94, 0xC0, 0x33, 0xF6},
    {0x21, 0x72, 0x0D, 0x00, 0xC1, 0xD5, 0x56, 0x06},
};

// kOff must stay last, because loading an image clamps stages to it.
enum EnvStage : u8 { kAttack, kDecay, kSustain, kRelease, kOff };

constexpr u8 kSilent = 127;
constexpr u8 kInaudible = 124;  // from here on an operator gives nothing
// Phases are 19 bits wide, and run_operator takes their top ten.
constexpr u32 kPhaseMask = (1u << 19) - 1;
constexpr u32 kTremoloSteps = 210;
constexpr u8 kTremoloDepth = 13;  // 4.875 dB in 0.375 dB steps
// Frequency multipliers, doubled so that 1/2 stays whole.
constexpr u8 kMultiplier2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Level lost per octave of F-number and block, in 0.75 dB, before the key-scale setting.
constexpr u8 kKeyScaleBase[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
constexpr i8 kVibratoShape[8] = {0, 1, 2, 1, 0, -1, -2, -1};
// Which of every eight envelope ticks step for the four fine rates within an octave of rates.
constexpr u8 kRateSteps[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}};

// The core runs at 3,579,545 / 72 Hz; the interpolator is asked for 49,716 samples a second.
constexpr double kCoreRate = 3579545.0 / 72.0;
constexpr double kOutputRate = 49716.0;
constexpr u32 kPositionOne = 1u << 24;
// One core sample is just under one output sample in 24-bit fixed point, so most calls run a
// single core sample and an occasional call runs none.
const u32 kPositionStep = u32(std::lround(kCoreRate / kOutputRate * kPositionOne));
constexpr u32 kInterpolatorSteps = 256;
constexpr int kCoefficientBits = 12;

struct Tables {
  u16 log_sine[256];  // a quarter wave, -log2(sin) in 1/256 octave
  u16 exponent[256];  // (2^(i/256) - 1) x 1024
  u8 tremolo[kTremoloSteps];
  i16 interpolator[kInterpolatorSteps][kVrc7ResamplerTaps];
};

double blackman(double x) {
  return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * x) + 0.08 * std::cos(4 * std::numbers::pi * x);
}

double sinc(double x) { return x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x); }

Tables build_tables() {
  Tables t{};
  for (u32 i = 0; i < 256; ++i) {
    // Sampling at i + 0.5 keeps sin away from zero so the log stays finite; i = 0 gives about
    // 2,137 and i = 255 gives 0.
    const double s = std::sin((i + 0.5) * std::numbers::pi / 512.0);
    t.log_sine[i] = u16(std::lround(-std::log2(s) * 256.0));
    t.exponent[i] = u16(std::lround((std::exp2(i / 256.0) - 1.0) * 1024.0));
  }
  for (u32 i = 0; i < kTremoloSteps; ++i) {
    const u32 rise = i < kTremoloSteps / 2 ? i : kTremoloSteps - 1 - i;
    // The triangle rises from 0 to 13 over the first 105 steps and falls back over the rest; for
    // example i = 52 gives 52 × 14 / 105 = 6.
    t.tremolo[i] = u8(std::min<u32>(kTremoloDepth, rise * (kTremoloDepth + 1) / (kTremoloSteps / 2)));
  }
  // Tap k weighs history[k]; the output lies `frac` past history[7].
  for (u32 s = 0; s < kInterpolatorSteps; ++s)
    for (u32 k = 0; k < kVrc7ResamplerTaps; ++k) {
      // x puts tap 7 at the fractional offset, and the window argument (x + 8) / 16 runs across
      // the taps; with s = 0 only tap 7 is nonzero (4096), so the output equals history[7].
      const double x = double(k) - 7.0 - double(s) / kInterpolatorSteps;
      const double w = blackman((x + 8.0) / 16.0);
      t.interpolator[s][k] = i16(std::lround(sinc(x) * w * (1 << kCoefficientBits)));
    }
  return t;
}

const Tables& tables() {
  // Built once, on first use.
  static const Tables t = build_tables();
  return t;
}

struct Channel {
  const u8* patch;
  u32 fnum;    // 9 bits
  u32 block;   // 3 bits
  u8 control;  // register 0x20 + c: sustain, key, block, F-number bit 8
  u8 volume;   // register 0x30 + c, low nibble
};

Channel channel_of(const u8* r, u32 c) {
  const u8 instrument = r[0x30 + c] >> 4;
  const u8 control = r[0x20 + c];
  // Block is control bits 1-3 and F-number bit 8 is control bit 0; for example 0x80 in register
  // 0x10 + c and 0x15 in 0x20 + c give fnum 0x180 and block 2. Instrument 0 points patch into the
  // register file itself.
  return {instrument == 0 ? r : kInstruments[instrument - 1], r[0x10 + c] | u32(control & 1) << 8,
          u32(control >> 1) & 7, control, u8(r[0x30 + c] & 0x0F)};
}

// --- Envelopes ------------------------------------------------------------------------------------

// Patch byte of an operator: o 0 the modulator, 1 the carrier.
u8 attack_rate(const Channel& ch, u32 o) { return ch.patch[4 + o] >> 4; }
u8 decay_rate(const Channel& ch, u32 o) { return ch.patch[4 + o] & 0x0F; }
// Multiplying by 8 puts the nibble on the 0-127 envelope scale, so 5 becomes 40.
u8 sustain_level(const Channel& ch, u32 o) { return u8((ch.patch[6 + o] >> 4) * 8); }
bool sustained_tone(const Channel& ch, u32 o) { return ch.patch[o] & 0x20; }

// Key-on release: the channel's sustain switch, else the patch's own rate for a sustained tone,
// else a fixed moderate rate.
u8 release_rate(const Channel& ch, u32 o) {
  if (ch.control & 0x20) return 5;
  return sustained_tone(ch, o) ? (ch.patch[6 + o] & 0x0F) : 7;
}

u8 rate_of_stage(const Channel& ch, u32 o, u8 stage) {
  switch (stage) {
    case kAttack: return attack_rate(ch, o);
    case kDecay: return decay_rate(ch, o);
    // A sustained tone holds at its sustain level with rate 0, and any other tone keeps falling at
    // the nibble's rate.
    case kSustain: return sustained_tone(ch, o) ? 0 : (ch.patch[6 + o] & 0x0F);
    case kRelease: return release_rate(ch, o);
    default: return 0;
  }
}

// Rate 0 never moves; higher notes move faster when key-scaled rates are on.
u32 envelope_steps(const Channel& ch, u32 o, u8 rate) {
  if (rate == 0) return 0;
  const u32 key = (ch.block << 1) | (ch.fnum >> 8);
  // The effective rate is 4 × rate plus the key, or the key / 4 without the key-scale bit, capped
  // at 63. With rate 6, block 4, fnum bit 8 set and the bit clear: key 9 >> 2 = 2 gives 26.
  const u32 effective = std::min<u32>(63, rate * 4 + ((ch.patch[o] & 0x10) ? key : key >> 2));
  const u32 octave = effective >> 2, fine = effective & 3;
  const u32 counter = vrc7_core.env_counter;
  if (octave < 13) {
    const u32 shift = 13 - octave;
    // Below octave 13 a step can happen only when the low 13 - octave counter bits are zero;
    // octave 6 checks once every 128 samples, and the fine pattern then gives 0 or 1.
    if (counter & ((1u << shift) - 1)) return 0;
    return kRateSteps[fine][(counter >> shift) & 7];
  }
  // From octave 13 up the envelope moves on every sample; for example effective rate 60 (octave
  // 15) gives 4 × (1 + pattern bit).
  return (1u << (octave - 13)) * (1u + kRateSteps[fine][counter & 7]);
}

void step_envelope(const Channel& ch, u32 o, u32 op) {
  u8& env = vrc7_core.op_env[op];
  u8& stage = vrc7_core.op_env_stage[op];
  // Attack rate 15 jumps straight to full level.
  if (stage == kAttack && attack_rate(ch, o) == 15) env = 0;
  const u32 steps = envelope_steps(ch, o, rate_of_stage(ch, o, stage));
  switch (stage) {
    case kAttack:
      // Attack drops by (env + 1) × steps >> 3, at least 1 and never below zero; from 127 with one
      // step this is 16, leaving 111.
      if (steps) env = u8(env - std::min<u32>(env, std::max<u32>(1, ((env + 1u) * steps) >> 3)));
      if (env == 0) stage = kDecay;
      break;
    case kDecay:
      env = u8(std::min<u32>(kSilent, env + steps));
      // Decay ends once env reaches the sustain level.
      if (env >= sustain_level(ch, o)) {
        env = std::max(env, sustain_level(ch, o));
        stage = kSustain;
      }
      break;
    case kSustain:
    case kRelease:
      env = u8(std::min<u32>(kSilent, env + steps));
      // Sustain and release both climb to kSilent, where the operator turns off.
      if (env == kSilent) stage = kOff;
      break;
    default: env = kSilent; break;
  }
}

// --- Operators -----------------------------------------------------------------------------------

u32 key_scale_attenuation(const Channel& ch, u8 setting) {
  if (setting == 0) return 0;
  // The base comes from the entry for the top four F-number bits, minus 8 for each block below 7.
  // For fnum 0x180 and block 4 that is 61 - 24 = 37, which gives 74 with setting 3 and 18 with
  // setting 1.
  const int base = int(kKeyScaleBase[ch.fnum >> 5]) - 8 * (7 - int(ch.block));
  return base <= 0 ? 0 : (u32(base) * 2) >> (3 - setting);
}

u32 phase_increment(const Channel& ch, u32 o, u32 vibrato_step) {
  u32 fnum = ch.fnum;
  // Vibrato bends fnum by shape × fnum >> 8; fnum 384 with shape 2 becomes 387.
  if (ch.patch[o] & 0x40) fnum = u32(int(fnum) + ((kVibratoShape[vibrato_step] * int(fnum)) >> 8));
  // The doubled multiplier is halved after the shift, so multiplier entry 0 gives (fnum << block)
  // / 2.
  return ((fnum << ch.block) * kMultiplier2[ch.patch[o] & 0x0F]) >> 1;
}

// One operator's output for a 10-bit phase: log-sine plus attenuation, back through the exponent.
i16 operator_output(u32 phase, u32 attenuation, bool half_sine) {
  const Tables& t = tables();
  phase &= 1023;
  const bool negative = phase & 512;
  if (negative && half_sine) return 0;
  // Phase bit 8 mirrors the quarter wave, and bit 9 sets the sign.
  const u32 quarter = (phase & 256) ? 255 - (phase & 255) : (phase & 255);
  const u32 value = t.log_sine[quarter] + attenuation * 16;
  // value >> 8 is the right shift applied to the level, so a shift of 16 or more leaves nothing.
  if ((value >> 8) >= 16) return 0;
  // XOR with 0xFF reads exponent at 255 minus the fraction, and the added 1024 restores the
  // leading bit; value 0 gives 1018 + 1024 = 2042, which is returned as 4084.
  const i32 level = i32((t.exponent[(value & 0xFF) ^ 0xFF] + 1024u) >> (value >> 8));
  return i16((negative ? -level : level) * 2);
}

i16 run_operator(u32 op, u32 phase_input, u32 base_attenuation, bool tremolo, u8 tremolo_depth, bool half_sine) {
  const u8 env = vrc7_core.op_env[op];
  // From 124 up the operator is skipped before any table lookup.
  if (env >= kInaudible) return 0;
  const u32 attenuation = std::min<u32>(kSilent, env + base_attenuation + (tremolo ? tremolo_depth : 0));
  return operator_output((vrc7_core.op_phase[op] >> 9) + phase_input, attenuation, half_sine);
}

// Sustain, block and F-number of a channel on the modulator and the carrier, then both operators.
i32 run_channel(const u8* registers, u32 c, u32 vibrato_step, u8 tremolo_depth) {
  Vrc7Core& core = vrc7_core;
  const Channel ch = channel_of(registers, c);
  const u32 mod = 2 * c, car = mod + 1;
  for (u32 o = 0; o < 2; ++o) {
    core.op_phase[mod + o] = (core.op_phase[mod + o] + phase_increment(ch, o, vibrato_step)) & kPhaseMask;
    step_envelope(ch, o, mod + o);
  }
  const u8 feedback = ch.patch[3] & 7;
  // Feedback sums the modulator's last two outputs shifted by 9 - feedback, and feedback 0 feeds
  // nothing. The u32 cast lets negative sums wrap, which the 10-bit phase mask absorbs.
  const u32 feedback_input = feedback ? u32((core.op_out[mod] + core.op_prev_out[mod]) >> (9 - feedback)) : 0;
  // The modulator's level is the 6-bit total level × 2 plus key scaling.
  const u32 mod_attenuation = (ch.patch[2] & 0x3F) * 2u + key_scale_attenuation(ch, ch.patch[2] >> 6);
  const i16 modulator =
      run_operator(mod, feedback_input, mod_attenuation, ch.patch[0] & 0x80, tremolo_depth, ch.patch[3] & 0x08);
  core.op_prev_out[mod] = core.op_out[mod];
  core.op_out[mod] = modulator;
  const u32 car_attenuation = ch.volume * 8u + key_scale_attenuation(ch, ch.patch[3] >> 6);
  // The modulator's low bit is cleared before it becomes the carrier's phase offset.
  const i16 carrier = run_operator(car, u32((modulator >> 1) * 2), car_attenuation, ch.patch[1] & 0x80, tremolo_depth,
                                   ch.patch[3] & 0x10);
  core.op_prev_out[car] = core.op_out[car];
  core.op_out[car] = carrier;
  // The carrier is halved and inverted before the six channels are summed.
  return -carrier >> 1;
}

// The test register's bit 3 runs the LFOs fast and bit 1 holds them.
void advance_lfos(const u8* registers) {
  Vrc7Core& core = vrc7_core;
  const u8 test = registers[0x0F];
  if (test & 0x02) {
    core.vibrato_counter = core.tremolo_counter = 0;
    return;
  }
  core.vibrato_counter += (test & 0x08) ? 1024 : 1;
  core.tremolo_counter += (test & 0x08) ? 64 : 1;
}

i16 core_sample(const u8* registers) {
  Vrc7Core& core = vrc7_core;
  ++core.env_counter;
  advance_lfos(registers);
  // The tremolo index advances every 64 counter ticks, and the vibrato step advances every 1024
  // ticks.
  const u8 tremolo_depth = tables().tremolo[(core.tremolo_counter >> 6) % kTremoloSteps];
  const u32 vibrato_step = (core.vibrato_counter >> 10) & 7;
  i32 sum = 0;
  for (u32 c = 0; c < kVrc7Channels; ++c) sum += run_channel(registers, c, vibrato_step, tremolo_depth);
  return i16(std::clamp(sum, -32768, 32767));
}

void push_history(i16 sample) {
  Vrc7Core& core = vrc7_core;
  // The oldest sample drops out, and the newest lands at index 15.
  std::copy(core.history + 1, core.history + kVrc7ResamplerTaps, core.history);
  core.history[kVrc7ResamplerTaps - 1] = sample;
}

i16 interpolate() {
  const Vrc7Core& core = vrc7_core;
  // Position bits 16-23, the top of the fraction, select one of the 256 tap sets.
  const i16* taps = tables().interpolator[(core.position >> 16) & 0xFF];
  i32 sum = 0;
  for (u32 k = 0; k < kVrc7ResamplerTaps; ++k) sum += i32(core.history[k]) * taps[k];
  // Taps are scaled by 4096, so shifting right by 12 returns the sum to sample scale.
  return i16(std::clamp(sum >> kCoefficientBits, -32768, 32767));
}

void key_on(u32 c) {
  for (u32 op = 2 * c; op < 2 * c + 2; ++op) {
    // Key-on leaves env where it was, so the attack starts from the current level.
    vrc7_core.op_phase[op] = 0;
    vrc7_core.op_env_stage[op] = kAttack;
  }
}

void key_off(u32 c) {
  for (u32 op = 2 * c; op < 2 * c + 2; ++op)
    if (vrc7_core.op_env_stage[op] != kOff) vrc7_core.op_env_stage[op] = kRelease;
}

using C = Vrc7Core;
// Offsets pack the fields back to back into the 168-byte image: 48 bytes of phases, 12 each for
// env and stage, 24 each for the outputs, three 4-byte counters, 32 bytes of history, then the
// position.
constexpr Field kCoreTable[] = {
    TW_FIELD(C, op_phase, 0, FieldText::none),          TW_FIELD(C, op_env, 48, FieldText::none),
    TW_FIELD(C, op_env_stage, 60, FieldText::none),     TW_FIELD(C, op_out, 72, FieldText::none),
    TW_FIELD(C, op_prev_out, 96, FieldText::none),      TW_FIELD(C, env_counter, 120, FieldText::none),
    TW_FIELD(C, vibrato_counter, 124, FieldText::none), TW_FIELD(C, tremolo_counter, 128, FieldText::none),
    TW_FIELD(C, history, 132, FieldText::none),         TW_FIELD(C, position, 164, FieldText::none),
};

}  // namespace

const std::span<const Field> kVrc7CoreFields{kCoreTable};

void vrc7_fm_reset() {
  vrc7_core = {};
  // After zeroing, every operator is silent and off, so nothing sounds until a key-on.
  std::fill(std::begin(vrc7_core.op_env), std::end(vrc7_core.op_env), kSilent);
  std::fill(std::begin(vrc7_core.op_env_stage), std::end(vrc7_core.op_env_stage), u8(kOff));
}

void vrc7_fm_register_written(const u8* registers, u8 address, u8 previous) {
  // Only the 0x20-0x2F control registers carry the key bit, which is bit 4.
  if ((address & 0xF0) != 0x20) return;
  const u32 c = address & 0x0F;
  const bool was_on = previous & 0x10, is_on = registers[address] & 0x10;
  if (is_on && !was_on) key_on(c);
  if (was_on && !is_on) key_off(c);
}

i16 vrc7_fm_next_sample(const u8* registers) {
  Vrc7Core& core = vrc7_core;
  core.position += kPositionStep;
  // One core sample runs for each whole unit of position, which can be zero, one or more.
  while (core.position >= kPositionOne) {
    push_history(core_sample(registers));
    core.position -= kPositionOne;
  }
  return interpolate();
}

void store_vrc7_core_image(u8* image) { store_fields(kCoreTable, &vrc7_core, image); }

void load_vrc7_core_image(const u8* image) {
  load_fields(kCoreTable, image, &vrc7_core);
  Vrc7Core& core = vrc7_core;
  for (u32 op = 0; op < kVrc7Operators; ++op) {
    // Values that index tables are clamped into range.
    core.op_phase[op] &= kPhaseMask;
    core.op_env[op] = std::min(core.op_env[op], kSilent);
    core.op_env_stage[op] = std::min(core.op_env_stage[op], u8(kOff));
  }
  // Keeping position below two units means the next call runs at most two core samples.
  core.position %= 2 * kPositionOne;
}

}  // namespace tw
