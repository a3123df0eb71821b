// The audio unit's frame counter, length units, envelopes, sweeps and tone channels, clocked cycle by
// cycle without the bus, and its save-state image.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "apu/apu.h"
#include "apu/apu_channels.h"
#include "apu/audio_output.h"
#include "cart/cart_image.h"
#include "machine/machine.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

class ApuUnit : public ::testing::Test {
 protected:
  // Every test starts from a minimal iNES image, NTSC timing and a fresh power-on.
  void SetUp() override {
    const std::vector<u8> image = make_ines_image(0, 1, 1);
    ASSERT_TRUE(load_cartridge(image.data(), image.size()));
    ASSERT_TRUE(set_region(kNtsc));
    power_on(0);
  }
  // Resets the output rate so that a test that called sound_on does not leave sound running for
  // the next test.
  void TearDown() override { set_output_rate(0); }

  // Zero or a negative count clocks nothing.
  static void clock(int cycles) {
    for (; cycles > 0; --cycles) apu_clock();
  }
  // A fatal assertion inside a helper only returns from the helper; the test itself carries on.
  static void sound_on() { ASSERT_TRUE(set_output_rate(48000)); }
  // Pulse 1 enabled with a loaded length counter (254), the frame counter far from its events.
  static void start_pulse1(u8 control) {
    // $4015 enables pulse 1, and $4003 with 0x08 loads its length counter. The single clock lets
    // the load take effect before the frame counter is moved away from its events.
    apu_write(0x4015, 0x01);
    apu_write(0x4000, control);
    apu_write(0x4003, 0x08);
    clock(1);
    apu.counter = 100;
  }
};

struct RestartCase {
  u8 put;
  int clocks;  // the clock at which the count starts again
};

class ApuFrameCounterRestart : public ApuUnit, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(ApuFrameCounterRestart, FollowsTheWriteByThreeOrFourCycles) {
  // `put` picks the kind of cycle the write lands on. The counter runs on from 100 for clocks - 1
  // cycles and is 1 on the next: after a put cycle the restart comes at the 4th clock, after a get
  // cycle at the 5th.
  apu.put = GetParam().put;
  apu.counter = 100;
  apu_write(0x4017, 0x00);
  clock(GetParam().clocks - 1);
  EXPECT_EQ(apu.counter, 100 + GetParam().clocks - 1);
  clock(1);
  EXPECT_EQ(apu.counter, 1);
}

INSTANTIATE_TEST_SUITE_P(CycleKinds, ApuFrameCounterRestart, ::testing::Values(RestartCase{1, 4}, RestartCase{0, 5}));

TEST_F(ApuUnit, WritingBit7To4017ClocksTheLengthUnitsInTheNextCycle) {
  start_pulse1(0x00);
  ASSERT_EQ(length_byte(kLengthPulse1, kLenCounter), 254);
  // Bit 7 produces a half clock one cycle after the write: 254 becomes 253, and the plain write
  // that follows produces none.
  apu_write(0x4017, 0x80);
  clock(1);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), 253);
  apu_write(0x4017, 0x00);
  clock(1);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), 253);
}

TEST_F(ApuUnit, EnvelopesSeeOneClockPerQuarterFrame) {
  sound_on();
  start_pulse1(0x00);  // divider period 0, no loop: one decay step per quarter clock
  apu_write(0x4017, 0x00);
  // The restart delay plus one whole four-step frame.
  clock(5 + 29830);
  // The start flag takes the first of the frame's four quarter clocks.
  EXPECT_EQ(apu.pulse[0].env_decay, 12);
  EXPECT_EQ(apu.quarter, 0);
  EXPECT_EQ(apu.half, 0);
}

struct InhibitCase {
  u8 value;  // written to $4017
  int flag_cycles;
  bool irq;
};

class ApuFrameIrq : public ApuUnit, public ::testing::WithParamInterface<InhibitCase> {};

TEST_P(ApuFrameIrq, FourStepFrameEnd) {
  apu_write(0x4017, GetParam().value);
  int flag_cycles = 0;
  bool irq = false;
  // Counts the cycles with the frame flag up and whether the interrupt line was seen. With 0x00
  // the flag is up for 29840 - 4 - 29827 = 9 cycles; with the inhibit bit 0x40 the flag shows for
  // 2 cycles and the line never rises.
  for (int c = 0; c < 29840; ++c) {
    apu_clock();
    apu_irq_update();
    flag_cycles += apu.frame_irq;
    irq = irq || hw.irq_line;
  }
  EXPECT_EQ(flag_cycles, GetParam().flag_cycles);
  EXPECT_EQ(irq, GetParam().irq);
}

// Without the inhibit the flag stays up until it is read.
INSTANTIATE_TEST_SUITE_P(Inhibit, ApuFrameIrq,
                         ::testing::Values(InhibitCase{0x40, 2, false}, InhibitCase{0x00, 29840 - 4 - 29827, true}));

TEST_F(ApuUnit, StatusReadClearsTheFrameFlagOnTheNextPutCycle) {
  for (u8 put : {0, 1}) {
    apu.frame_irq = apu.frame_irq_out = 1;
    apu.put = put;
    EXPECT_EQ(apu_read_status() & 0x40, 0x40);
    // On a get cycle the read leaves the flag up for one extra clock.
    if (!put) {
      clock(1);
      EXPECT_EQ(apu.frame_irq, 1) << "a get cycle keeps it";
    }
    clock(1);
    EXPECT_EQ(apu.frame_irq, 0) << int(put);
    EXPECT_EQ(apu.frame_irq_out, 0) << int(put);
  }
}

struct ReloadCase {
  u8 counter;  // before the reload meets the half clock
  u8 after_first, after_second;
};

class ApuLengthReloadAtHalfClock : public ApuUnit, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(ApuLengthReloadAtHalfClock, IsDroppedForARunningCounter) {
  start_pulse1(0x00);
  // The half clock from $4017 bit 7 and the reload from $4003 meet in the same clock. A counter at
  // 5 takes the clock and drops the reload (5 to 4), while a counter at 0 takes the reload of 2.
  length_byte(kLengthPulse1, kLenCounter) = GetParam().counter;
  apu_write(0x4017, 0x80);
  apu_write(0x4003, 0x18);  // table entry 3: 2
  clock(1);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), GetParam().after_first);
  clock(1);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), GetParam().after_second);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenReloadPending), 0);
}

INSTANTIATE_TEST_SUITE_P(Counters, ApuLengthReloadAtHalfClock,
                         ::testing::Values(ReloadCase{5, 4, 4}, ReloadCase{0, 2, 2}));

TEST_F(ApuUnit, HaltWrittenWithAHalfClockActsOneClockLate) {
  start_pulse1(0x00);
  // Halt goes on in the same cycle as the half clock, so that clock still decrements 254 to 253;
  // the second half clock is stopped.
  apu_write(0x4000, 0x20);
  apu_write(0x4017, 0x80);
  clock(1);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), 253);
  apu_write(0x4017, 0x80);
  clock(1);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), 253);
}

TEST_F(ApuUnit, DisablingALengthUnitZeroesItAtOnce) {
  start_pulse1(0x00);
  apu_write(0x4015, 0x00);
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), 0);
  EXPECT_EQ(apu_read_status() & 0x01, 0);
  apu_write(0x4003, 0x08);
  clock(1);
  // The reload write lands while the channel is disabled and is ignored.
  EXPECT_EQ(length_byte(kLengthPulse1, kLenCounter), 0) << "a disabled unit takes no reload";
}

struct PulseCase {
  u16 period;
  u8 sweep;  // $4001
  bool audible;
};

class ApuPulseSilence : public ApuUnit, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(ApuPulseSilence, ShortPeriodsAndOverflowingSweepTargetsMute) {
  sound_on();
  start_pulse1(0xBF);  // 50 % duty, halted length, constant volume 15
  apu_write(0x4001, GetParam().sweep);
  apu_write(0x4002, u8(GetParam().period));
  apu_write(0x4003, u8(0x08 | GetParam().period >> 8));
  u8 loudest = 0;
  // 16 cycles per period step covers the full eight-step duty sequence; the extra 16 cycles are
  // margin.
  for (int c = 0; c < 16 * (GetParam().period + 1) + 16; ++c) {
    apu_clock();
    loudest = std::max(loudest, pulse_level(0));
  }
  EXPECT_EQ(loudest, GetParam().audible ? 15 : 0);
}

// Periods below 8 mute. Period $400 with no negate and shift 0 targets $800, which overflows and
// mutes; with negate (0x08) it stays audible. $7FF with shift 1 targets past $7FF and mutes.
INSTANTIATE_TEST_SUITE_P(Periods, ApuPulseSilence,
                         ::testing::Values(PulseCase{7, 0x00, false}, PulseCase{8, 0x00, true},
                                           PulseCase{0x3FF, 0x00, true}, PulseCase{0x400, 0x00, false},
                                           PulseCase{0x400, 0x08, true}, PulseCase{0x7FF, 0x01, false}));

TEST_F(ApuUnit, SweepMovesThePeriodOnItsDivider) {
  sound_on();
  start_pulse1(0xBF);
  // Writing 0x09 to $4003 sets the period's high bits to 1, giving $100. Each half clock adds half
  // the period: $100 becomes $180, then $180 becomes $240.
  apu_write(0x4001, 0x81);  // enabled, divider period 0, shift 1: the period grows by half each half clock
  apu_write(0x4002, 0x00);
  apu_write(0x4003, 0x09);  // period $100
  apu_write(0x4017, 0x80);
  clock(1);
  EXPECT_EQ(apu.pulse[0].period, 0x180);
  apu_write(0x4017, 0x80);
  clock(1);
  EXPECT_EQ(apu.pulse[0].period, 0x240);
}

struct TriangleCase {
  u8 period;
  bool moves;
};

class ApuTriangle : public ApuUnit, public ::testing::WithParamInterface<TriangleCase> {};

TEST_P(ApuTriangle, UltrasonicPeriodsHoldTheLevel) {
  sound_on();
  apu_write(0x4015, 0x04);
  // 0xFF sets the control bit and the largest linear reload value, so the counter never runs out
  // during the 200 cycles.
  apu_write(0x4008, 0xFF);
  apu_write(0x400A, GetParam().period);
  apu_write(0x400B, 0x08);
  apu_write(0x4017, 0x80);  // loads the linear counter
  std::vector<u8> levels;
  for (int c = 0; c < 200; ++c) {
    apu_clock();
    levels.push_back(triangle_level());
  }
  const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
  EXPECT_EQ(*low != *high, GetParam().moves);
  EXPECT_NE(apu.triangle.step, 0) << "the sequencer runs either way";
}

INSTANTIATE_TEST_SUITE_P(Periods, ApuTriangle,
                         ::testing::Values(TriangleCase{0, false}, TriangleCase{1, false}, TriangleCase{2, true}));

struct NoiseCase {
  u8 mode;  // $400E
  int sequence;
};

class ApuNoise : public ApuUnit, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(ApuNoise, ShiftRegisterRepeatsAfterItsSequenceLength) {
  sound_on();
  apu_write(0x400E, GetParam().mode);
  int shifts = 0;
  // Counts the register's changes until it first returns to 1; the cap of 160000 cycles leaves the
  // long mode room to finish.
  for (int c = 0; c < 4 * 40000; ++c) {
    const u16 before = apu.noise.lfsr;
    apu_clock();
    if (apu.noise.lfsr == before) continue;
    ++shifts;
    if (apu.noise.lfsr == 1) break;
  }
  EXPECT_EQ(shifts, GetParam().sequence);
}

INSTANTIATE_TEST_SUITE_P(Modes, ApuNoise, ::testing::Values(NoiseCase{0x00, 32767}, NoiseCase{0x80, 93}));

TEST_F(ApuUnit, ChannelStateIsSavedButNeitherDumpedNorHashed) {
  apu.pulse[0].period = 0x123;
  apu.pulse[1].period = 0x456;
  apu.triangle.period = 0x789;
  apu.noise.period = 0x0FE;
  apu.noise.lfsr = 0x4321;
  apu.noise.env_decay = 9;
  u8 image[kApuImageSize];
  store_apu_image(image);
  // Each field is stored as a little-endian u16 at a fixed offset of the image.
  EXPECT_EQ(image[94] | image[95] << 8, 0x123);
  EXPECT_EQ(image[104] | image[105] << 8, 0x456);
  EXPECT_EQ(image[114] | image[115] << 8, 0x789);
  EXPECT_EQ(image[122] | image[123] << 8, 0x0FE);
  EXPECT_EQ(image[126] | image[127] << 8, 0x4321);
  EXPECT_EQ(image[130], 9);
  EXPECT_EQ(image[131], 0) << "padding";

  const u64 hash = apu_hash_step(0);
  const std::string text = capture_text([](std::FILE* out) { write_apu_state_lines(out); });
  // The state is cleared so the load alone restores it. The lfsr is then overwritten, yet the hash
  // and the dump stay the same: the lfsr enters neither of them.
  apu = {};
  load_apu_image(image);
  EXPECT_EQ(apu.noise.lfsr, 0x4321);
  EXPECT_EQ(apu.triangle.period, 0x789);
  apu.noise.lfsr = 0x0001;
  EXPECT_EQ(apu_hash_step(0), hash);
  EXPECT_EQ(capture_text([](std::FILE* out) { write_apu_state_lines(out); }), text);
}

}  // namespace
}  // namespace tw::test
