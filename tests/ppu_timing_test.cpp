// Dot timing of the picture unit: vertical blank and its $2002 race, frame lengths, scroll
// counters against $2006, blanked pixels and the $2007 memory cycle.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart_image.h"
#include "cart/mapper.h"
#include "machine/bus.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "ppu/ppu_catch_up.h"
#include "tests/ppu_test_support.h"

namespace tw::test {
namespace {

constexpr u32 kNtscFrameDots = 262 * 341;
constexpr u32 kPalFrameDots = 312 * 341;

void run_dots(u32 count) {
  for (u32 i = 0; i < count; ++i) step_dot();
}

// Dots until the next frame-complete signal.
u32 dots_to_frame_end() {
  frame.frame_end = 0;
  u32 dots = 0;
  do {
    step_dot();
    ++dots;
  } while (!frame.frame_end);
  return dots;
}

void enable_rendering() {
  ppu_write_register(0x2001, 0x18);
  run_dots(4);
}

struct RaceCase {
  u16 line, dot;  // the read falls after the begin half of this dot, before its end
  u8 status_bit7;
  u8 vblank_after;
};

// The flag is set at the begin of line 241 dot 1 but reaches the status read only at that dot's
// end; a read clears it at the next half-step.
TEST(PpuVblank, StatusReadRacesTheFlag) {
  const RaceCase cases[] = {
      {240, 340, 0, 1},  // two dots early: the flag still rises
      {241, 0, 0, 1},    // the read is taken at the end of dot 0, before the set
      {241, 1, 0, 0},    // set, but not yet shown: read 0, and the read clears it
      {241, 2, 1, 0},    // a dot later: read 1, and the read clears it
  };
  for (const RaceCase& c : cases) {
    power_on_nrom();
    run_to(c.line, c.dot);
    const u8 status = ppu_read_register(0x2002);
    ppu_dot_begin();  // the read's catch-up ends with a dot end
    run_to(241, 20);
    EXPECT_EQ(status >> 7, c.status_bit7) << c.line << ":" << c.dot;
    EXPECT_EQ(ppu.vblank, c.vblank_after) << c.line << ":" << c.dot;
  }
}

TEST(PpuVblank, FlagSpansVerticalBlankAndSetsNmiOutput) {
  power_on_nrom();
  ppu_write_register(0x2000, 0x80);
  run_to(241, 0);
  EXPECT_FALSE(ppu_nmi_output());
  step_dot();
  EXPECT_TRUE(ppu_nmi_output());
  run_to(261, 0);
  EXPECT_EQ(ppu.vblank, 1);
  run_to(261, 1);
  EXPECT_EQ(ppu.vblank, 0);
}

TEST(PpuFrame, OddFramesSkipADotOnlyWhileRenderingOnNtsc) {
  struct Case {
    Region region_value;
    bool rendering;
    u32 first_plus_second;
  };
  const Case cases[] = {
      {kNtsc, true, 2 * kNtscFrameDots - 1},
      {kNtsc, false, 2 * kNtscFrameDots},
      {kPal, true, 2 * kPalFrameDots},
  };
  for (const Case& c : cases) {
    power_on_nrom(c.region_value);
    if (c.rendering) enable_rendering();
    dots_to_frame_end();
    const u32 first = dots_to_frame_end();
    const u32 second = dots_to_frame_end();
    EXPECT_EQ(first + second, c.first_plus_second) << int(c.region_value) << c.rendering;
    EXPECT_LE(first > second ? first - second : second - first, 1u);
  }
}

TEST(PpuFrame, ExtraScanlinesRepeatLine240) {
  power_on_nrom();
  extra.scanlines = 3;
  dots_to_frame_end();
  u32 extra_dots = 0;
  frame.frame_end = 0;
  u32 dots = 0;
  do {
    step_dot();
    ++dots;
    extra_dots += extra.active;
  } while (!frame.frame_end);
  EXPECT_EQ(dots, kNtscFrameDots + 3 * 341);
  EXPECT_EQ(extra_dots, 3u * 341);
  EXPECT_EQ(extra.line, 0);
  extra.scanlines = 0;
}

TEST(PpuFrame, HookLineStopsTheFrameLoopAtItsFirstDot) {
  power_on_nrom();
  ppu_hook_line = 240;
  frame.boundary = frame.stop = 0;
  run_to(239, 340);
  EXPECT_EQ(frame.boundary, 0);
  step_dot();
  EXPECT_EQ(frame.boundary, 1);
  EXPECT_EQ(frame.stop, 1);
  ppu_hook_line = -1;
}

TEST(PpuScroll, AddressCopyLandingBeforeTheVerticalIncrementAndsTheAddresses) {
  struct Case {
    u16 write_dot;  // the second $2006 write follows this dot's begin; the copy lands 4 dots on
    bool anded;
  };
  const Case cases[] = {{252, true}, {251, false}};
  for (const Case& c : cases) {
    power_on_nrom();
    enable_rendering();
    run_to(10, c.write_dot);
    ppu_write_register(0x2006, 0x23);
    const u16 old_v = ppu.v;
    ppu_write_register(0x2006, 0xC5);
    run_to(10, 257);
    // Otherwise the copied address takes its coarse X step at dot 256 and its fine Y step.
    const u16 expected = c.anded ? u16(0x23C5 & old_v) : 0x33C6;
    EXPECT_EQ(ppu.v, expected) << c.write_dot;
  }
}

TEST(PpuScroll, VerticalIncrementWrapsCoarseY) {
  struct Case {
    u16 v, expected;
  };
  const Case cases[] = {
      {0x0000, 0x1000},  // fine Y steps
      {0x7000, 0x0020},  // fine Y wraps into coarse Y
      {0x73A0, 0x0800},  // row 29 wraps and flips the vertical nametable
      {0x7BE0, 0x0800},  // row 31 wraps without a flip
  };
  for (const Case& c : cases) {
    power_on_nrom();
    enable_rendering();
    run_to(20, 250);
    ppu.v = c.v;
    run_to(20, 257);
    EXPECT_EQ(ppu.v & 0x7BE0, c.expected) << std::hex << c.v;
  }
}

TEST(PpuPixels, BlankedLinesShowTheBackdropOrThePaletteEntryOfV) {
  struct Case {
    bool render_first;  // rendering runs until line 99 and is then turned off
    u16 address;        // set through $2006 while blanked; 0 keeps the renderer's v
    u8 entry;
  };
  const Case cases[] = {{true, 0, 0x00}, {false, 0x3F05, 0x05}, {false, 0x3F10, 0x00}, {false, 0x2105, 0x00}};
  for (const Case& c : cases) {
    power_on_nrom();
    for (u8 i = 0; i < 32; ++i) palette_ram[i] = u8(0x20 + i);
    if (c.render_first) enable_rendering();
    run_to(99, 300);
    ppu_write_register(0x2001, 0x00);
    if (c.address) {
      ppu_write_register(0x2006, u8(c.address >> 8));
      ppu_write_register(0x2006, u8(c.address));
    }
    run_to(101, 0);
    for (u32 x = 0; x < 256; x += 51)
      EXPECT_EQ(frame_pixels[100 * 256 + x], 0x20 + c.entry) << std::hex << c.address << " x " << x;
  }
}

TEST(PpuPixels, EmphasisAndGreyscaleApplyAsThePixelLeaves) {
  struct Case {
    Region region_value;
    u8 mask;
    u16 code;
  };
  const Case cases[] = {
      {kNtsc, 0xE1, 0x1C0 | 0x20},
      {kNtsc, 0x20, 0x040 | 0x2A},
      {kPal, 0x20, 0x080 | 0x2A},  // red and green swap places on PAL
  };
  for (const Case& c : cases) {
    power_on_nrom(c.region_value);
    palette_ram[0] = 0x2A;
    hw.data_bus = c.mask;
    ppu_write_register(0x2001, c.mask);
    run_to(51, 0);
    EXPECT_EQ(frame_pixels[50 * 256 + 128], c.code) << int(c.mask);
  }
}

TEST(PpuMemoryCycle, PowerOnLeavesTheDataPipelineAtRest) {
  power_on_nrom();
  const u8 first_nametable_byte = nametable_ram[0];
  run_dots(50);
  EXPECT_EQ(ppu.v, 0);
  EXPECT_EQ(ppu.read_buffer, 0);
  EXPECT_EQ(nametable_ram[0], first_nametable_byte);
}

// An absolute store or load: three cycles of opcode and operand, then the access. The checks look
// at the unit's memories from outside, so the unit catches up first.
void cpu_write(u16 address, u8 value) {
  for (int i = 0; i < 3; ++i) read_cycle(0x0000, 0);
  write_cycle(address, value, 0);
  ppu_catch_up();
}
u8 cpu_read(u16 address) {
  for (int i = 0; i < 3; ++i) read_cycle(0x0000, 0);
  const u8 value = read_cycle(address, 0);
  ppu_catch_up();
  return value;
}
void set_address(u16 address) {
  cpu_write(0x2006, u8(address >> 8));
  cpu_write(0x2006, u8(address));
}

TEST(PpuMemoryCycle, DataWritesAndBufferedReadsThroughTheBus) {
  power_on_nrom();
  set_address(0x2108);
  cpu_write(0x2007, 0x5A);
  cpu_write(0x2007, 0xA5);
  cpu_read(0x0000);
  EXPECT_EQ(nametable_ram[nametable_address(0x2108)], 0x5A);
  EXPECT_EQ(nametable_ram[nametable_address(0x2109)], 0xA5);
  set_address(0x2108);
  cpu_read(0x2007);
  EXPECT_EQ(cpu_read(0x2007), 0x5A);
  EXPECT_EQ(cpu_read(0x2007), 0xA5);
  cpu_read(0x0000);
  EXPECT_EQ(ppu.v, 0x210B);
}

TEST(PpuMemoryCycle, PaletteReadsAndWritesSkipTheBuffer) {
  power_on_nrom();
  set_address(0x3F11);
  cpu_write(0x2007, 0xE7);
  cpu_read(0x0000);
  EXPECT_EQ(palette_ram[0x11], 0x27);
  set_address(0x3F10);
  cpu_write(0x2007, 0x15);
  cpu_read(0x0000);
  EXPECT_EQ(palette_ram[0x00], 0x15);  // $3F10 mirrors the backdrop entry
  set_address(0x3F11);
  ppu_write_register(0x2003, 0xC0);  // puts $C0 on the I/O latch
  EXPECT_EQ(cpu_read(0x2007), 0xC0 | 0x27);
}

TEST(PpuMemoryCycle, Increment32AndPatternRam) {
  power_on_nrom();
  cpu_write(0x2000, 0x04);
  set_address(0x0010);
  cpu_write(0x2007, 0x11);
  cpu_write(0x2007, 0x22);
  cpu_read(0x0000);
  EXPECT_EQ(cart_pattern_fetch(0x0010), 0x11);
  EXPECT_EQ(cart_pattern_fetch(0x0030), 0x22);
  EXPECT_EQ(ppu.v, 0x0050);
}

// While rendering runs with nothing pending the dot loop skips the commit steps; every register
// write that starts a countdown or a $2007 access must keep those steps running until it lands.
TEST(PpuMode, WritesLeaveTheSteadyPathUntilTheyLand) {
  struct Write {
    u16 address;
    u8 value;
  };
  struct Case {
    Write first, second;  // second.address 0: a single write
  };
  const Case cases[] = {
      {{0x2005, 0x2C}, {0, 0}},
      {{0x2001, 0x1E}, {0, 0}},
      {{0x2006, 0x21}, {0x2006, 0x34}},
      {{0x2007, 0x55}, {0, 0}},
  };
  for (Region region_value : {kNtsc, kPal}) {
    for (const Case& c : cases) {
      power_on_nrom(region_value);
      enable_rendering();
      run_to(20, 100);
      ASSERT_EQ(ppu_mode, kModeSteady);
      ppu_write_register(c.first.address, c.first.value);
      if (c.second.address) ppu_write_register(c.second.address, c.second.value);
      step_dot();
      EXPECT_EQ(ppu_mode, kModeFull) << std::hex << c.first.address;
      run_dots(8);
      EXPECT_EQ(ppu_mode, kModeSteady) << std::hex << c.first.address;
    }
  }
}

TEST(PpuMode, RenderingSwitchedOffLeavesTheSteadyPath) {
  power_on_nrom();
  enable_rendering();
  run_to(20, 100);
  ASSERT_EQ(ppu_mode, kModeSteady);
  ppu_write_register(0x2001, 0x00);
  run_dots(8);
  EXPECT_EQ(ppu_mode, kModeIdle);
}

}  // namespace
}  // namespace tw::test
