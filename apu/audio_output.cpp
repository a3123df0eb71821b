/*
 * Turns per-cycle channel levels into host-rate samples: mix_apu_cycle looks the levels up in the
 * two mixer tables, adds the expansion source and averages cycles until the fractional phase
 * passes cycles_per_sample. emit then runs both filter chains and pushes the chosen one into the
 * ring that drain empties. set_output_rate must run first, as it fills the coefficients, the cycle
 * ratio and the mixer tables.
 */
#include "apu/audio_output.h"

#include <algorithm>
#include <numbers>

#include "base/console.h"
#include "cart/board_table.h"
#include "cart/cartridge.h"

namespace tw {

AudioOutput audio_output;

namespace {

constexpr double kSampleScale = 30000.0;

// The published approximation of the console's resistor mixer.
float pulse_table[31];
float tnd_table[203];

void build_mixer_tables() {
  pulse_table[0] = tnd_table[0] = 0.0f;
  // Index n is the summed pulse level; n = 30 gives 95.52 / (8128/30 + 100), about 0.2575.
  for (int n = 1; n < 31; ++n) pulse_table[n] = float(95.52 / (8128.0 / n + 100.0));
  // Indexed by 3*triangle + 2*noise + dmc as mix_apu_cycle builds it, so that sum must stay below
  // 203.
  for (int n = 1; n < 203; ++n) tnd_table[n] = float(163.67 / (24329.0 / n + 100.0));
}

double rc_of(double hz) { return 1.0 / (2.0 * std::numbers::pi * hz); }
double high_pass_alpha(double hz, double dt) { return rc_of(hz) / (rc_of(hz) + dt); }
double low_pass_alpha(double hz, double dt) { return dt / (rc_of(hz) + dt); }

// Famicom boards with sound of their own, and the disk system, were built around the Famicom's
// output path.
bool board_prefers_famicom_stage() { return cart.is_disk || board_has(kFamicomAudioStage); }

// A console kind of NES or Famicom decides on its own; only the default lets the board choose.
bool famicom_stage_chosen() {
  switch (console_kind) {
    case kConsoleNes: return false;
    case kConsoleFamicom: return true;
    case kConsoleDefault: break;
  }
  return board_prefers_famicom_stage();
}

// A full ring drops its oldest sample so the newest always fit.
void push_sample(i16 sample) {
  AudioOutput& a = audio_output;
  a.ring[a.write_index] = sample;
  a.write_index = (a.write_index + 1) % kAudioRingSize;
  // write_index meeting read_index would mean empty, so a full ring holds kAudioRingSize - 1
  // samples.
  if (a.write_index == a.read_index) a.read_index = (a.read_index + 1) % kAudioRingSize;
}

// A level of 0.5 gives 15000; values past the 16-bit range after scaling are clamped.
i16 to_sample(double level) { return i16(std::clamp(level * kSampleScale, -32768.0, 32767.0)); }

void emit(double x) {
  AudioOutput& a = audio_output;
  // h2 takes the old hp90 as its previous input, so the histories are written only after all
  // outputs are computed.
  const double h1 = a.alpha_hp90 * (a.hp90 + x - a.last_input);
  const double h2 = a.alpha_hp440 * (a.hp440 + h1 - a.hp90);
  a.lp14k += (h2 - a.lp14k) * a.alpha_lp14k;
  a.hp37 = a.alpha_hp37 * (a.hp37 + x - a.last_input);
  a.hp90 = h1;
  a.hp440 = h2;
  a.last_input = x;
  push_sample(to_sample(a.famicom ? a.hp37 : a.lp14k));
}

}  // namespace

bool set_output_rate(int rate) {
  AudioOutput& a = audio_output;
  if (rate <= 0) {
    a.on = 0;
    return false;
  }
  a.on = 1;
  a.rate = rate;
  a.famicom = famicom_stage_chosen();
  // NTSC at 44100 Hz gives 1789772.67 / 44100, about 40.58 cycles per sample.
  a.cycles_per_sample = region_constants().cpu_clock_hz / rate;
  a.phase = a.sum = 0.0;
  a.count = 0;
  const double dt = 1.0 / rate;
  a.alpha_hp90 = high_pass_alpha(90.0, dt);
  a.alpha_hp440 = high_pass_alpha(440.0, dt);
  a.alpha_lp14k = low_pass_alpha(14000.0, dt);
  a.alpha_hp37 = high_pass_alpha(37.0, dt);
  build_mixer_tables();
  return true;
}

const char* output_stage_name() { return audio_output.famicom ? "famicom" : "nes"; }

void set_expansion_audio_source(ExpansionAudioSource source) { audio_output.expansion = source; }

void mix_apu_cycle(u8 pulse1, u8 pulse2, u8 triangle, u8 noise, u8 dmc) {
  AudioOutput& a = audio_output;
  double mix = double(pulse_table[pulse1 + pulse2]) + double(tnd_table[3 * triangle + 2 * noise + dmc]);
  if (a.expansion) mix += a.expansion();
  a.sum += mix;
  ++a.count;
  a.phase += 1.0;
  // The fractional remainder carries over, so in that example samples average 40 or 41 cycles and
  // the long-run rate stays exact.
  if (a.phase < a.cycles_per_sample) return;
  a.phase -= a.cycles_per_sample;
  emit(a.sum / a.count);
  a.sum = 0.0;
  a.count = 0;
}

u32 drain(i16* buffer, u32 max) {
  AudioOutput& a = audio_output;
  u32 n = 0;
  for (; n < max && a.read_index != a.write_index; ++n) {
    buffer[n] = a.ring[a.read_index];
    a.read_index = (a.read_index + 1) % kAudioRingSize;
  }
  return n;
}

}  // namespace tw
