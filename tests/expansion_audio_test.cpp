// The cartridge sound units through the real program: each fixture (tests/fixtures/audio) plays one
// steady note on a unit beside a lower note on the console's pulse 1. The WAV output must carry the
// unit's note at its pitch, at the level the unit's mixing gives against the console's pulse, through
// either output stage, and as many samples as the console time run.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "test_support.h"

namespace tw::test {
namespace {

constexpr double kCpuHz = 21477272.0 / 12.0;  // NTSC
constexpr double kRate = 48000.0;
constexpr int kFrames = 120;
constexpr size_t kWindow = 32768;                     // the last 0.68 s, well after the notes start
constexpr double kPulseHz = kCpuHz / (16.0 * 427.0);  // the fixtures' console pulse, period 426

const std::string kRomDir = TARNOWICK_ROM_DIR;

// --- What the fixtures play ------------------------------------------------------------------------

// The fundamental's amplitude of a periodic wave of equal-length steps.
double fundamental_of_steps(const std::vector<double>& levels) {
  const double n = double(levels.size());
  std::complex<double> sum;
  for (size_t k = 0; k < levels.size(); ++k)
    sum += levels[k] * std::polar(1.0, -2.0 * std::numbers::pi * double(k) / n);
  const double hold = std::sin(std::numbers::pi / n) / (std::numbers::pi / n);
  return 2.0 * std::abs(sum) / n * hold;
}

std::vector<double> square(double high, u32 high_steps, u32 steps) {
  std::vector<double> levels(steps, 0.0);
  for (u32 k = 0; k < high_steps; ++k) levels[k] = high;
  return levels;
}

// The console's pulse at volume 15 through its mixer table.
double console_pulse_amplitude() { return fundamental_of_steps(square(95.52 / (8128.0 / 15 + 100), 8, 16)); }

std::vector<double> vrc6_sawtooth() {
  std::vector<double> levels;
  for (int level : {0, 0, 5, 5, 10, 10, 15, 15, 21, 21, 26, 26, 31, 31}) levels.push_back(level * 0.00992);
  return levels;
}

std::vector<double> n163_sine() {
  constexpr int kSamples[32] = {8, 9, 10, 12, 13, 14, 14, 15, 15, 15, 14, 14, 13, 12, 10, 9,
                                8, 6, 5,  3,  2,  1,  1,  0,  0,  0,  1,  1,  2,  3,  5,  6};
  const double scale = std::pow(10.0, 12.0 / 20.0) * 0.1488 / 225.0;  // submapper 0
  std::vector<double> levels;
  for (int s : kSamples) levels.push_back((s - 8) * 15 * scale);
  return levels;
}

struct ToneCase {
  const char* rom;
  double hz;         // 0: the unit must stay silent
  double amplitude;  // the unit's fundamental before the output stage
};

// A full-level sine from one FM channel: the operator's peak (1021 + 1024) x 2, halved into the
// channel's share of the 16-bit sample.
constexpr double kVrc7SineAmplitude = 2045.0 / 32768.0;
constexpr double kVrc7CoreHz = 3579545.0 / 72.0;

const ToneCase kTones[] = {
    {"audio_vrc6_pulse", kCpuHz / (16 * 254), fundamental_of_steps(square(15 * 0.00992, 8, 16))},
    {"audio_vrc6b_pulse", kCpuHz / (16 * 254), fundamental_of_steps(square(15 * 0.00992, 8, 16))},
    {"audio_vrc6_sawtooth", kCpuHz / (14 * 291), fundamental_of_steps(vrc6_sawtooth())},
    {"audio_vrc7_sine", 290 * 8 * kVrc7CoreHz / 262144, kVrc7SineAmplitude},
    {"audio_5b_square", kCpuHz / (32 * 127), fundamental_of_steps(square(0.1488, 1, 2))},
    {"audio_n163_wave", 7734 * (kCpuHz / 15) / (32 * 65536.0), fundamental_of_steps(n163_sine())},
    {"audio_mmc5_pulse", kCpuHz / (16 * 254), fundamental_of_steps(square(15 * 0.00992, 8, 16))},
    {"audio_vrc7_no_sound", 0, 0},  // submapper 1 has no sound unit
    {"audio_n163_silent", 0, 0},    // submapper 2 is silent
};

// --- The output stage's filters --------------------------------------------------------------------

std::complex<double> at(double hz) { return std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate); }

std::complex<double> high_pass(double cutoff, double hz) {
  const double rc = 1.0 / (2.0 * std::numbers::pi * cutoff), alpha = rc / (rc + 1.0 / kRate);
  return alpha * (1.0 - at(hz)) / (1.0 - alpha * at(hz));
}

std::complex<double> low_pass(double cutoff, double hz) {
  const double rc = 1.0 / (2.0 * std::numbers::pi * cutoff), beta = (1.0 / kRate) / (rc + 1.0 / kRate);
  return beta / (1.0 - (1.0 - beta) * at(hz));
}

double stage_gain(bool famicom, double hz) {
  if (famicom) return std::abs(high_pass(37, hz));
  return std::abs(high_pass(90, hz) * high_pass(440, hz) * low_pass(14000, hz));
}

// --- Measuring -------------------------------------------------------------------------------------

std::vector<double> wav_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<double> samples;
  for (size_t at = 44; at + 1 < bytes.size(); at += 2)
    samples.push_back(double(i16(u8(bytes[at]) | u8(bytes[at + 1]) << 8)));
  return samples;
}

// The amplitude of the component at `hz` in a Hann-windowed stretch.
double amplitude_at(const std::vector<double>& x, double hz) {
  std::complex<double> sum;
  double weight = 0;
  const std::complex<double> step = at(hz);
  std::complex<double> turn = 1.0;
  for (size_t k = 0; k < x.size(); ++k, turn *= step) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(k) / double(x.size() - 1));
    sum += x[k] * w * turn;
    weight += w;
  }
  return 2.0 * std::abs(sum) / weight;
}

// The strongest component within a semitone of `hz`: the FFT's best bin, then the peak of the
// spectrum between its neighbours.
void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> root = std::polar(1.0, -2.0 * std::numbers::pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k, w *= root) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

double peak_near(const std::vector<double>& x, double hz) {
  std::vector<std::complex<double>> spectrum(x.begin(), x.end());
  for (size_t k = 0; k < x.size(); ++k)
    spectrum[k] *= 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(k) / double(x.size() - 1));
  fft(spectrum);
  const double bin_hz = kRate / double(x.size());
  const size_t low = size_t(hz / std::pow(2.0, 1.0 / 12) / bin_hz),
               high = size_t(hz * std::pow(2.0, 1.0 / 12) / bin_hz);
  size_t best = low;
  for (size_t b = low; b <= high; ++b)
    if (std::abs(spectrum[b]) > std::abs(spectrum[best])) best = b;
  double lo = (double(best) - 1) * bin_hz, hi = (double(best) + 1) * bin_hz;
  while (hi - lo > 1e-4) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (amplitude_at(x, m1) < amplitude_at(x, m2))
      lo = m1;
    else
      hi = m2;
  }
  return (lo + hi) / 2;
}

double cents(double measured, double expected) { return 1200.0 * std::log2(measured / expected); }

unsigned long long cycles_run(const std::string& summary) {
  const size_t at = summary.find(" cycles=");
  return at == std::string::npos ? 0 : std::stoull(summary.substr(at + 8));
}

struct Recording {
  std::vector<double> samples;
  unsigned long long cycles;
};

Recording record(const ToneCase& tone, bool famicom) {
  const std::string wav = temp_path(std::string(tone.rom) + (famicom ? "-famicom.wav" : "-nes.wav"));
  const CliResult result = run_cli({kRomDir + "/" + tone.rom + ".nes", "--frames", std::to_string(kFrames), "--wav-out",
                                    wav, "--console", famicom ? "famicom" : "nes"});
  EXPECT_EQ(result.code, 0) << result.err;
  return {wav_samples(wav), cycles_run(result.out)};
}

class ExpansionTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ExpansionTone, PitchLevelAndLengthThroughBothStages) {
  const ToneCase& tone = GetParam();
  for (const bool famicom : {false, true}) {
    SCOPED_TRACE(famicom ? "famicom stage" : "nes stage");
    const Recording r = record(tone, famicom);
    // Audio keeps step with the console: the samples cover exactly the cycles run.
    EXPECT_NEAR(double(r.samples.size()), double(r.cycles) * kRate / kCpuHz, 2.0);
    ASSERT_GT(r.samples.size(), kWindow);
    const std::vector<double> tail(r.samples.end() - long(kWindow), r.samples.end());
    const double pulse_hz = peak_near(tail, kPulseHz);
    EXPECT_NEAR(cents(pulse_hz, kPulseHz), 0.0, 3.0);
    const double pulse = amplitude_at(tail, pulse_hz) / stage_gain(famicom, kPulseHz);
    if (tone.hz == 0) {
      EXPECT_LT(amplitude_at(tail, 440.0), 0.001 * pulse);
      continue;
    }
    const double unit_hz = peak_near(tail, tone.hz);
    EXPECT_NEAR(cents(unit_hz, tone.hz), 0.0, 3.0);
    const double unit = amplitude_at(tail, unit_hz) / stage_gain(famicom, tone.hz);
    const double expected_db = 20 * std::log10(tone.amplitude / console_pulse_amplitude());
    EXPECT_NEAR(20 * std::log10(unit / pulse), expected_db, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExpansionTone, ::testing::ValuesIn(kTones),
                         [](const ::testing::TestParamInfo<ToneCase>& tone) {
                           return std::string(tone.param.rom).substr(6);
                         });

}  // namespace
}  // namespace tw::test
