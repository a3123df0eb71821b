// What rewind and run-ahead cost: a save state's round trip in memory, frames per second with 0, 1,
// 2 and 4 frames of run-ahead, and the memory one second of history takes in the ring's form and in
// the forms it was chosen over (whole states, shared pages alone, whole states deflated).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apu/audio_output.h"
#include "cart/cart_image.h"
#include "machine/machine.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "run/run_ahead.h"
#include "run/state_history.h"
#include "run/state_host.h"
#include "tools/bench/bench_image.h"

namespace tw {
namespace {

const char* const kRoms[] = {"demos/spritecans.nes", "instr_test-v5/official_only.nes"};
constexpr double kFramesPerSecond = 60.0988;
constexpr int kHistoryFrames = 600;

bool start_machine(benchmark::State& state) {
  const char* rom = kRoms[state.range(0)];
  if (!load_bench_image(std::string(TARNOWICK_TESTROMS) + "/" + rom)) {
    state.SkipWithError("test ROM not found");
    return false;
  }
  state.SetLabel(rom);
  power_on(0);
  prepare_frames();
  register_run_state_host();
  set_output_rate(48000);  // as in a window: the sound units run
  for (int i = 0; i < 60; ++i) run_frame();
  return true;
}

void BM_StateRoundTrip(benchmark::State& state) {
  if (!start_machine(state)) return;
  std::vector<u8> bytes;
  char error[160];
  for (auto _ : state)
    if (!save_state_to_memory(bytes, error) || !load_state_from_memory(bytes.data(), bytes.size(), error))
      state.SkipWithError(error);
}
BENCHMARK(BM_StateRoundTrip)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// items_per_second is frames per second of the real timeline.
void BM_FramesWithRunAhead(benchmark::State& state) {
  if (!start_machine(state)) return;
  RunAhead ahead;
  ahead.frames = int(state.range(1));
  char error[160];
  for (auto _ : state) {
    run_frame();
    if (ahead.frames == 0) continue;
    if (!begin_run_ahead(ahead, error) || !end_run_ahead(ahead, error)) state.SkipWithError(error);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FramesWithRunAhead)->ArgsProduct({{0, 1}, {0, 1, 2, 4}})->Unit(benchmark::kMillisecond);

size_t deflated_size(const u8* bytes, size_t length) {
  uLongf size = compressBound(uLong(length));
  std::vector<u8> out(size);
  compress2(out.data(), &size, bytes, uLong(length), 1);
  return size;
}

// One pass over ten seconds of play, a state every 4 frames; the counters are KiB per second of
// history. Wall time is that of the ring's form (taking and storing the states, frames included).
void BM_HistoryMemory(benchmark::State& state) {
  if (!start_machine(state)) return;
  size_t whole = 0, shared = 0, deflated = 0, ring = 0;
  std::vector<u8> previous, current;
  char error[160];
  for (auto _ : state) {
    StateHistory history;
    start_history(history, kDefaultHistoryInterval, kDefaultHistoryBudget);
    whole = shared = deflated = 0;
    for (int f = 0; f < kHistoryFrames; ++f) {
      run_frame();
      if (!keep_history_state(history, long(frame.frames), error)) return state.SkipWithError(error);
      if (frame.frames % kDefaultHistoryInterval != 0) continue;
      state.PauseTiming();
      save_state_to_memory(current, error);
      whole += current.size();
      deflated += deflated_size(current.data(), current.size());
      for (size_t at = 0; at < current.size(); at += kHistoryPageSize) {
        const size_t length = std::min(kHistoryPageSize, current.size() - at);
        if (previous.size() != current.size() || std::memcmp(previous.data() + at, current.data() + at, length) != 0)
          shared += length;
      }
      previous.swap(current);
      state.ResumeTiming();
    }
    ring = history.bytes;
  }
  const double seconds = kHistoryFrames / kFramesPerSecond;
  state.counters["whole_KiB_s"] = double(whole) / 1024 / seconds;
  state.counters["shared_KiB_s"] = double(shared) / 1024 / seconds;
  state.counters["deflated_KiB_s"] = double(deflated) / 1024 / seconds;
  state.counters["ring_KiB_s"] = double(ring) / 1024 / seconds;
  state.counters["ring_s_in_64MiB"] = double(kDefaultHistoryBudget) / (double(ring) / seconds);
}
BENCHMARK(BM_HistoryMemory)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
