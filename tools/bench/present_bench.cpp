// The wide pictures' cost: headless frames per second with a picture presented every frame, in the
// stock mode and in the wide modes composing the scrolling level fixture's world, with the time the
// composition took a picture.
#include <benchmark/benchmark.h>

#include <string>

#include "machine/machine.h"
#include "present/presentation.h"
#include "run/frame_loop.h"
#include "tools/bench/bench_image.h"

namespace tw {
namespace {

constexpr int kFramesPerIteration = 60;

void BM_PresentedFrames(benchmark::State& state, int mode) {
  if (!load_bench_image(std::string(TARNOWICK_ROM_DIR) + "/present_wide_world_right.nes")) {
    state.SkipWithError("fixture not found: build the present_fixtures target");
    return;
  }
  set_region(kNtsc);
  set_view_mode(mode);
  power_on(0);
  prepare_frames();
  const PresentationCounters before = presentation_counters();
  long frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFramesPerIteration; ++i) {
      run_frame();
      benchmark::DoNotOptimize(picture().pixels);
    }
    frames += kFramesPerIteration;
  }
  const PresentationCounters& after = presentation_counters();
  const u64 composed = after.composed - before.composed;
  state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["compose_us"] =
      composed ? double(after.compose_nanoseconds - before.compose_nanoseconds) / 1000.0 / double(composed) : 0.0;
  set_view_mode(kViewStock);
}

BENCHMARK_CAPTURE(BM_PresentedFrames, stock, int(kViewStock))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentedFrames, wide_16x9, int(kView16x9))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PresentedFrames, wide_32x9, int(kView32x9))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
