// The cartridge sound units' cost: headless frames per second with audio output on, each board's
// fixture with its unit playing a note against the same board with the unit quiet; and the VRC7 FM
// core alone, per sample and as a share of one emulated second, with all six channels keyed on.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "apu/audio_output.h"
#include "cart/boards/vrc7_fm.h"
#include "cart/cart_image.h"
#include "machine/machine.h"
#include "run/frame_loop.h"
#include "tools/bench/bench_image.h"

namespace tw {
namespace {

constexpr int kFramesPerIteration = 60;

bool start_fixture(const std::string& name) {
  if (!load_bench_image(std::string(TARNOWICK_ROM_DIR) + "/" + name + ".nes")) return false;
  set_region(kNtsc);
  power_on(0);
  prepare_frames();
  return set_output_rate(48000);
}

void BM_Frames(benchmark::State& state, const char* fixture) {
  if (!start_fixture(fixture)) {
    state.SkipWithError("fixture not found: build the audio_fixtures target");
    return;
  }
  static i16 samples[4096];
  long frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerIteration; ++i) {
      run_frame();
      while (drain(samples, 4096) != 0) {
      }
    }
    frames += kFramesPerIteration;
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  set_output_rate(0);
}

BENCHMARK_CAPTURE(BM_Frames, vrc6_playing, "audio_vrc6_pulse")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, vrc6_quiet, "audio_vrc6_quiet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, vrc7_playing, "audio_vrc7_sine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, vrc7_quiet, "audio_vrc7_quiet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, sunsoft5b_playing, "audio_5b_square")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, sunsoft5b_quiet, "audio_5b_quiet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, namco163_playing, "audio_n163_wave")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, namco163_quiet, "audio_n163_quiet")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, mmc5_playing, "audio_mmc5_pulse")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Frames, mmc5_quiet, "audio_mmc5_quiet")->Unit(benchmark::kMillisecond);

// Six channels of instrument 1 (modulated, with feedback) keyed on over different notes.
void BM_Vrc7FmSample(benchmark::State& state) {
  u8 registers[64] = {};
  vrc7_fm_reset();
  for (u8 c = 0; c < kVrc7Channels; ++c) {
    const u8 previous = registers[0x20 + c];
    registers[0x30 + c] = 0x10;
    registers[0x10 + c] = u8(0x80 + 16 * c);
    registers[0x20 + c] = 0x18;
    vrc7_fm_register_written(registers, u8(0x20 + c), previous);
  }
  long samples = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vrc7_fm_next_sample(registers));
    ++samples;
  }
  state.counters["samples_per_s"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
  // 49,716 samples make one emulated second.
  state.counters["share_of_real_time"] =
      benchmark::Counter(double(samples) / 49716.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Vrc7FmSample);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
