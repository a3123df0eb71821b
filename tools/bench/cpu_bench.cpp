// Emulated CPU speed of the interpreter and the bus cycle engine, in emulated MHz (the console's own
// clock is 1.79 MHz). The picture and audio units run at the depth that exists in the build.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "tools/bench/bench_image.h"

namespace tw {
namespace {

bool load_test_rom(const char* relative_path) {
  return load_bench_image(std::string(TARNOWICK_TESTROMS) + "/" + relative_path);
}

void report_mhz(benchmark::State& state, u64 cycles) {
  state.counters["emulated_MHz"] = benchmark::Counter(double(cycles) / 1e6, benchmark::Counter::kIsRate);
}

// nestest from $C000: every official and unofficial opcode, 26554 cycles per pass.
void BM_NestestInstructionMix(benchmark::State& state) {
  if (!load_test_rom("nestest/nestest.nes")) {
    state.SkipWithError("nestest.nes not found");
    return;
  }
  u64 cycles = 0;
  for (auto _ : state) {
    power_on(0);
    request_reset();
    cpu.reset_pending = cpu.reset_due = 0;
    cpu.pc = 0xC000;
    cpu.s = 0xFD;
    unpack_status(0x24);
    const u64 start = hw.cycles;
    for (int i = 0; i < 8991; ++i) execute_instruction();
    cycles += hw.cycles - start;
  }
  report_mhz(state, cycles);
}
BENCHMARK(BM_NestestInstructionMix)->Unit(benchmark::kMillisecond);

// A game-like program from reset: frames of main loop and NMI handler, with sprite DMA and music code.
void BM_SpritecansFrames(benchmark::State& state) {
  if (!load_test_rom("demos/spritecans.nes")) {
    state.SkipWithError("spritecans.nes not found");
    return;
  }
  power_on(0);
  request_reset();
  cpu.reset_due = 0;
  begin_cycle(0x0000, kCycleNone);
  end_cycle(false);
  interrupt_sequence(false);
  u64 cycles = 0;
  for (auto _ : state) {
    const u64 start = hw.cycles;
    frame.stop = frame.frame_end = 0;
    while (!frame.stop) execute_instruction();
    cycles += hw.cycles - start;
  }
  report_mhz(state, cycles);
}
BENCHMARK(BM_SpritecansFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
