// The master-clock schedule of a bus cycle, the register catch-up, the address map's open bus and
// internal registers, and isolated mode.
#include "ppu/ppu.h"
#include "ppu/ppu_catch_up.h"
#include "tests/bus_test_machine.h"

namespace tw::test {
namespace {

using BusEngine = BusMachineTest;

void idle_cycle() { read_cycle(0x0000, 0); }

// Seen from outside the bus engine: the unit catches up first.
int dot_position() {
  ppu_catch_up();
  return ppu.scanline * 341 + ppu.dot;
}

struct AlignCase {
  u8 align;
  u16 dot_at_first_access;  // dots of line 240 past 340 continue into line 241
  int cycles_until_nmi_edge;
};

class BusNtscSchedule : public BusMachineTest, public ::testing::WithParamInterface<AlignCase> {};

// Vertical blank starts at the begin half of line 241 dot 1. NMI is sampled at tick 3, before a
// half-step of the same tick: with alignment 0 that begin falls on tick 4 and with alignment 1 on
// tick 3, both after the sample, so the edge is seen one cycle later than with alignments 2 and 3.
TEST_P(BusNtscSchedule, DotHalvesAndNmiSampleFallOnTheirTicks) {
  const AlignCase& c = GetParam();
  power_on(c.align);
  ppu.nmi_enable = 1;
  ppu.scanline = 240;
  ppu.dot = 338;
  ppu.vset = 0;
  ppu.vset_latch1 = 1;
  ppu.vset_latch2 = 0;

  begin_cycle(0x0000, kCycleRead);
  EXPECT_EQ(dot_position(), 240 * 341 + c.dot_at_first_access);
  read(0x0000);
  end_cycle(false);
  int cycles = 1;
  while (!cpu.nmi_edge && cycles < 10) {
    idle_cycle();
    ++cycles;
  }
  EXPECT_EQ(cycles, c.cycles_until_nmi_edge);
  EXPECT_EQ(ppu.vblank, 1);
}

INSTANTIATE_TEST_SUITE_P(Alignments, BusNtscSchedule,
                         ::testing::Values(AlignCase{0, 340, 3}, AlignCase{1, 341, 3}, AlignCase{2, 341, 2},
                                           AlignCase{3, 341, 2}));

TEST_F(BusEngine, EveryNtscAlignmentRunsThreeDotsPerCycle) {
  for (int align = 0; align < 4; ++align) {
    power_on(align);
    const int start = dot_position();
    for (int i = 0; i < 100; ++i) idle_cycle();
    EXPECT_EQ(dot_position() - start, 300) << "align " << align;
    EXPECT_EQ(hw.tick, 1);
  }
}

TEST_F(BusEngine, PalRunsSixteenDotsInFiveCycles) {
  ASSERT_TRUE(set_region(kPal));
  power_on(3);
  EXPECT_EQ(region.phase, 3);
  const int start = dot_position();
  for (int i = 0; i < 5; ++i) {
    idle_cycle();
    EXPECT_EQ(region.phase, (3 + i + 1) % 5);
  }
  EXPECT_EQ(dot_position() - start, 16);
}

// A $2002 read runs the clock 7 ticks ahead; the next cycle starts where that stopped, so the dot
// grid is the same as without the read.
TEST_F(BusEngine, RegisterCatchUpKeepsTheDotGrid) {
  for (int i = 0; i < 50; ++i) idle_cycle();
  const int plain = dot_position();
  const u64 plain_cycles = hw.cycles;

  power_on(0);
  for (int i = 0; i < 50; ++i) {
    if (i % 7 == 3) {
      read_cycle(0x2002, 0);
      EXPECT_EQ(hw.tick, 7);
    } else {
      idle_cycle();
    }
  }
  EXPECT_EQ(dot_position(), plain);
  EXPECT_EQ(hw.cycles, plain_cycles);
}

TEST_F(BusEngine, FrameEndsAtLine241Dot1) {
  while (!frame.frame_end) idle_cycle();
  EXPECT_EQ(ppu.scanline, 241);
  EXPECT_TRUE(frame.stop);
}

int cycles_over_frames(int frames) {
  while (!frame.frame_end) idle_cycle();
  int cycles = 0;
  for (int f = 0; f < frames; ++f) {
    frame.frame_end = 0;
    while (!frame.frame_end) {
      idle_cycle();
      ++cycles;
    }
  }
  return cycles;
}

TEST_F(BusEngine, RenderingShortensEveryOtherFrameByOneDot) {
  EXPECT_EQ(cycles_over_frames(3), 262 * 341);
  ppu.show_bg = 1;
  EXPECT_EQ(cycles_over_frames(2), (2 * 262 * 341 - 1) / 3);
}

TEST_F(BusEngine, ExtraScanlinesRepeatLine240WithoutClockingTheAudioUnit) {
  extra.scanlines = 3;
  while (ppu.scanline != 240) idle_cycle();
  int cycles = 0;
  int frozen_put = -1;
  while (ppu.scanline != 241) {
    idle_cycle();
    ++cycles;
    if (!extra.active) continue;
    if (frozen_put < 0) frozen_put = apu.put;
    EXPECT_EQ(apu.put, frozen_put);
  }
  EXPECT_EQ(extra.line, 0);
  EXPECT_NEAR(cycles, 4 * 341 / 3, 1) << "line 240 and three copies";
}

TEST_F(BusEngine, UnmappedReadsKeepTheOpenBusValue) {
  place(kCodeStart, {0xAD, 0x00, 0x50, 0xAD, 0x00, 0x40});  // LDA $5000; LDA $4000
  execute_instruction();
  EXPECT_EQ(cpu.a, 0x50);
  EXPECT_EQ(hw.data_driven, 0);
  execute_instruction();
  EXPECT_EQ(cpu.a, 0x40);
}

TEST_F(BusEngine, StatusReadGoesToTheInternalBusOnly) {
  place(kCodeStart, {0xAD, 0x15, 0x40});  // LDA $4015
  apu.dmc_irq = 1;
  apu.len[0] = 4;
  execute_instruction();
  EXPECT_EQ(cpu.a, 0x81);
  EXPECT_EQ(hw.internal_bus, 0x81);
  EXPECT_EQ(hw.data_bus, 0x40);
}

TEST_F(BusEngine, IsolatedModeOnlyCountsCycles) {
  const u64 cycles = hw.cycles;
  const int dot = dot_position();
  isolated = {1, 0, 3, 0};
  write_cycle(0x0010, 0x11, 0);
  write_cycle(0x2003, 0x22, 0);
  write_cycle(0x6000, 0x33, 0);
  EXPECT_FALSE(frame.stop);
  write_cycle(0x4016, 0x00, 0);
  isolated.on = 0;
  EXPECT_TRUE(frame.stop);
  EXPECT_EQ(isolated.cycles, 4u);
  EXPECT_EQ(isolated.hardware_writes, 2u);
  EXPECT_EQ(hw.cycles, cycles);
  EXPECT_EQ(dot_position(), dot);
  EXPECT_EQ(hw.ram[0x10], 0x11);
  EXPECT_EQ(ppu.oam_addr, 0x22);
}

}  // namespace
}  // namespace tw::test
