// Time to save and to load one save state, in memory and through a file. A rewind feature will take
// a state every few frames, so the in-memory path is the one to keep cheap.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "machine/machine.h"
#include "persist/cyc_state.h"
#include "run/frame_loop.h"
#include "tools/bench/bench_image.h"

namespace tw {
namespace {

// NROM with CHR ROM, and MMC1 with 256 KiB PRG and CHR RAM (the larger PRG ROM hash and a CHRR
// section).
const char* const kRoms[] = {"demos/spritecans.nes", "instr_test-v5/official_only.nes"};

bool start_machine(benchmark::State& state) {
  const char* rom = kRoms[state.range(0)];
  if (!load_bench_image(std::string(TARNOWICK_TESTROMS) + "/" + rom)) {
    state.SkipWithError("test ROM not found");
    return false;
  }
  state.SetLabel(rom);
  power_on(0);
  prepare_frames();
  for (int i = 0; i < 30; ++i) run_frame();
  return true;
}

void report_size(benchmark::State& state, size_t bytes) {
  state.counters["state_bytes"] = double(bytes);
  state.SetBytesProcessed(i64(state.iterations()) * i64(bytes));
}

void BM_SaveToMemory(benchmark::State& state) {
  if (!start_machine(state)) return;
  std::vector<u8> bytes;
  char error[160];
  for (auto _ : state) {
    if (!save_state_to_memory(bytes, error)) state.SkipWithError(error);
    benchmark::DoNotOptimize(bytes.data());
  }
  report_size(state, bytes.size());
}
BENCHMARK(BM_SaveToMemory)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

void BM_LoadFromMemory(benchmark::State& state) {
  if (!start_machine(state)) return;
  std::vector<u8> bytes;
  char error[160];
  if (!save_state_to_memory(bytes, error)) return state.SkipWithError(error);
  for (auto _ : state)
    if (!load_state_from_memory(bytes.data(), bytes.size(), error)) state.SkipWithError(error);
  report_size(state, bytes.size());
}
BENCHMARK(BM_LoadFromMemory)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

const std::string& bench_path() {
  static const std::string path = std::string(TARNOWICK_BENCH_DIR) + "/bench.state";
  return path;
}

// Includes flushing the file to disk before the replacing rename.
void BM_SaveToFile(benchmark::State& state) {
  if (!start_machine(state)) return;
  char error[160];
  for (auto _ : state)
    if (!save_state_file(bench_path().c_str(), error)) state.SkipWithError(error);
}
BENCHMARK(BM_SaveToFile)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State& state) {
  if (!start_machine(state)) return;
  char error[160];
  if (!save_state_file(bench_path().c_str(), error)) return state.SkipWithError(error);
  for (auto _ : state)
    if (!load_state_file(bench_path().c_str(), error)) state.SkipWithError(error);
}
BENCHMARK(BM_LoadFromFile)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
