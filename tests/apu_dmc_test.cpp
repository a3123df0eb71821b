// The delta-modulation channel on the bus: when it asks the DMA unit for sample bytes, its interrupt,
// and the $4015 write delays that depend on the cycle kind and the timer's phase.
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

class ApuDmc : public BusMachineTest {
 protected:
  // Program code at kCodeStart: $4010, $4013 and $4015 in that order, then NOPs.
  static void start_sample(u8 control, u8 length) {
    place(kCodeStart, {0xA9, control, 0x8D, 0x10, 0x40, 0xA9, length, 0x8D, 0x13, 0x40, 0xA9, 0x10, 0x8D, 0x15, 0x40});
    for (int i = 0; i < 6; ++i) execute_instruction();
  }
  static void run_cycles(u64 cycles) {
    const u64 end = hw.cycles + cycles;
    while (hw.cycles < end) execute_instruction();
  }
  // Indices in the recorded cycles of the DMA cycles that read a sample byte.
  static std::vector<size_t> sample_fetches() {
    std::vector<size_t> at;
    for (size_t i = 0; i < cycles_seen().size(); ++i) {
      const BusCycleRecord& r = cycles_seen()[i];
      if (r.dma && !r.halt && r.address >= 0xC000) at.push_back(i);
    }
    return at;
  }
};

TEST_F(ApuDmc, OneByteSampleRaisesItsInterruptAfterOneFetch) {
  start_recording();
  start_sample(0x80, 0x00);
  run_cycles(200);
  EXPECT_EQ(sample_fetches().size(), 1u);
  EXPECT_EQ(apu.dmc_irq, 1);
  EXPECT_EQ(apu.dmc_playing, 0);
  EXPECT_EQ(apu_read_status() & 0x90, 0x80);
}

// The reader asks for the next byte only when the output unit starts a new byte, so the fetches of a
// sample come once per eight output bits at the channel's rate.
TEST_F(ApuDmc, FetchesComeOncePerOutputByte) {
  start_recording();
  start_sample(0x0F, 0xFF);  // rate 54 cycles per bit
  // The output unit finishes the silent byte it was in at power-on (timer 1022) first.
  run_cycles(1400 + 8 * 54 * 10);
  const std::vector<size_t> at = sample_fetches();
  ASSERT_GE(at.size(), 12u);
  for (size_t i = 2; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 8u * 54) << i;
  EXPECT_EQ(apu.dmc_addr, 0xC000 + at.size());
}

TEST_F(ApuDmc, DisablingClearsTheStatusBitAtOnceAndTheBytesLater) {
  start_sample(0x00, 0x10);
  EXPECT_EQ(apu_read_status() & 0x10, 0x10);
  apu.put = 1;
  apu.dmc_timer = 100;
  apu_write(0x4015, 0x00);
  EXPECT_EQ(apu_read_status() & 0x10, 0);
  EXPECT_NE(apu.dmc_bytes, 0);
  for (int c = 0; c < 3; ++c) apu_clock();
  EXPECT_EQ(apu.dmc_bytes, 0);
  EXPECT_EQ(apu.dmc_playing, 0);
}

struct EnableCase {
  u8 value;  // written to $4015
  u8 put;
  u16 timer;
  u8 enable_delay;
  u8 armed;
};

class ApuDmcEnableTiming : public ApuDmc, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(ApuDmcEnableTiming, DependsOnCycleKindAndTimerPhase) {
  const EnableCase& c = GetParam();
  apu.dmc_bytes = 10;
  apu.put = c.put;
  apu.dmc_timer = c.timer;
  apu_write(0x4015, c.value);
  EXPECT_EQ(apu.dmc_enable_delay, c.enable_delay);
  EXPECT_EQ(apu.implicit_abort_armed, c.armed);
}

// dmc_rate is 428 after power-on.
INSTANTIATE_TEST_SUITE_P(Writes, ApuDmcEnableTiming,
                         ::testing::Values(EnableCase{0x10, 0, 100, 4, 0}, EnableCase{0x10, 1, 100, 3, 0},
                                           EnableCase{0x10, 0, 10, 4, 1}, EnableCase{0x10, 1, 8, 3, 1},
                                           EnableCase{0x10, 0, 8, 4, 0}, EnableCase{0x00, 0, 2, 6, 0},
                                           EnableCase{0x00, 1, 428, 5, 0}, EnableCase{0x00, 1, 2, 3, 0},
                                           EnableCase{0x00, 0, 100, 4, 0}));

TEST_F(ApuDmc, ArmedImplicitAbortBecomesARequestAtTheNextByte) {
  apu.implicit_abort_armed = 1;
  apu.put = 0;
  apu.dmc_timer = 2;
  apu.dmc_bits = 1;
  apu_clock();
  EXPECT_EQ(apu.dmc_dma, 1);
  EXPECT_EQ(apu.implicit_abort, 1);
  EXPECT_EQ(apu.implicit_abort_armed, 0);
}

// A one-cycle request of a channel that is not playing halts the CPU for one DMA cycle and lapses;
// the request itself stays pending.
TEST_F(ApuDmc, ImplicitAbortHaltsTheCpuForOneCycle) {
  apu.dmc_dma = apu.dmc_dma_halt = apu.implicit_abort = 1;
  apu.dmc_playing = 0;
  start_recording();
  read_cycle(0x0000, 0);
  EXPECT_EQ(dma_cycles(), 1u);
  EXPECT_TRUE(cycles_seen().front().halt);
  EXPECT_EQ(apu.implicit_abort, 0);
  EXPECT_EQ(apu.dmc_dma, 1);
  EXPECT_EQ(apu.dmc_have_buffer, 0);
}

}  // namespace
}  // namespace tw::test
