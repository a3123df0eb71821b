// Power-on, setters and the state text of the machine records.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "machine/machine.h"
#include "tests/test_support.h"

namespace tw::test {
namespace {

// Builds a mapper 0 image with one 16 KiB PRG unit and one 8 KiB CHR unit. ASSERT_TRUE here ends
// only this helper on failure, so the calling test keeps running.
void load_nrom() {
  const std::vector<u8> image = make_ines_image(0, 1, 1);
  ASSERT_TRUE(load_cartridge(image.data(), image.size()));
}

// Returns everything write_state_text prints, as one string, so the tests can search it.
std::string state_text() {
  return capture_text([&](std::FILE* out) { write_state_text(out); });
}

TEST(PowerOn, RamFillModes) {
  load_nrom();
  ASSERT_TRUE(set_region(kNtsc));
  struct Case {
    RamFill mode;
    u16 address;
    u8 value;
  };
  // The pattern cases sample addresses on both sides of each switch between F0 and 0F. For
  // example, bytes 0 and 1 read F0, bytes 2 and 3 read 0F, and byte 0x10 reads 0F again.
  const Case cases[] = {
      {kFillPattern, 0x0000, 0xF0}, {kFillPattern, 0x0001, 0xF0}, {kFillPattern, 0x0002, 0x0F},
      {kFillPattern, 0x0003, 0x0F}, {kFillPattern, 0x0010, 0x0F}, {kFillPattern, 0x0012, 0xF0},
      {kFillPattern, 0x07FD, 0x0F}, {kFillZeros, 0x0002, 0x00},   {kFillOnes, 0x0000, 0xFF},
  };
  for (const Case& c : cases) {
    ram_fill_mode = c.mode;
    power_on(0);
    EXPECT_EQ(hw.ram[c.address], c.value) << "mode " << int(c.mode) << " at " << c.address;
  }
  // Puts the default fill mode back so later tests power on with the pattern.
  ram_fill_mode = kFillPattern;
}

TEST(PowerOn, RegionPhaseAndAlignment) {
  load_nrom();
  struct Case {
    Region region_value;
    int alignment;
    u8 align;
    u8 phase;
  };
  // Under PAL, alignment 4 gives align 0 and phase 4, while 2 and 3 give themselves. Under NTSC
  // the phase stays 0 whatever the alignment.
  const Case cases[] = {{kPal, 4, 0, 4}, {kPal, 2, 2, 2}, {kPal, 3, 3, 3}, {kNtsc, 3, 3, 0}, {kNtsc, 2, 2, 0}};
  for (const Case& c : cases) {
    ASSERT_TRUE(set_region(c.region_value));
    power_on(c.alignment);
    EXPECT_EQ(hw.align, c.align) << c.alignment;
    EXPECT_EQ(region.phase, c.phase) << c.alignment;
    // Each power-on restarts tick at 1 and cycles at 0, whatever the region.
    EXPECT_EQ(hw.tick, 1);
    EXPECT_EQ(hw.cycles, 0u);
  }
  set_region(kNtsc);
}

TEST(PowerOn, SettersRefuseOutOfRangeValues) {
  load_nrom();
  // Region numbers outside the two known regions are refused.
  EXPECT_FALSE(set_region(2));
  EXPECT_FALSE(set_region(-1));
  EXPECT_FALSE(set_zapper_port(3));
  EXPECT_FALSE(set_zapper_port(-1));
  // Port 2 is accepted and clears the zapper position to -1, -1, while port 3 is refused.
  EXPECT_TRUE(set_zapper_port(2));
  EXPECT_EQ(zapper.x, -1);
  EXPECT_EQ(zapper.y, -1);
  EXPECT_TRUE(set_zapper_port(0));
  EXPECT_FALSE(set_extra_scanlines(263));
  EXPECT_FALSE(set_extra_scanlines(5));  // NROM takes no extra scanlines
  EXPECT_TRUE(set_extra_scanlines(0));
}

TEST(PowerOn, RequestResetClearsTheRegisterFile) {
  cpu.a = 0x12;
  cpu.pc = 0x8000;
  cpu.i = 1;
  // request_reset zeroes the register file and sets both reset flags.
  request_reset();
  EXPECT_EQ(cpu.a, 0);
  EXPECT_EQ(cpu.pc, 0);
  EXPECT_EQ(cpu.i, 0);
  EXPECT_EQ(cpu.reset_pending, 1);
  EXPECT_EQ(cpu.reset_due, 1);
}

TEST(StateText, HardwareLinesAndRegionLines) {
  load_nrom();
  ASSERT_TRUE(set_region(kNtsc));
  power_on(1);
  std::string text = state_text();
  // rfind(..., 0) == 0 checks that the text starts with these hw lines.
  EXPECT_EQ(text.rfind("hw.tick 01\nhw.align 01\nhw.cycles 0\nhw.cpu_addr 0000\nhw.cpu_reading 00\n", 0), 0u);
  EXPECT_EQ(text.find("region."), std::string::npos);
  EXPECT_NE(text.find("extra.scanlines 0\nextra.line 0\nextra.active 0\n"), std::string::npos);

  ASSERT_TRUE(set_region(kPal));
  power_on(3);
  text = state_text();
  // PAL adds the region lines directly after hw.irq_line; NTSC leaves them out entirely.
  EXPECT_NE(text.find("hw.irq_line 00\nregion.pal 1\nregion.phase 3\n"), std::string::npos);
  set_region(kNtsc);
}

TEST(SaveImages, HardwareAndCpuRoundTrip) {
  load_nrom();
  power_on(0);
  hw.cycles = 0x0102030405060708ull;
  hw.cpu_addr = 0xBEEF;
  hw.ram[0x7FF] = 0x5A;
  cpu.pc = 0xC123;
  cpu.reset_due = 1;
  u8 hw_image[kHwImageSize];
  u8 cpu_image[kCpuImageSize];
  store_hw_image(hw_image);
  store_cpu_image(cpu_image);
  // The hardware image stores cycles little-endian in bytes 8..15 and cpu_addr in 16..17. RAM
  // starts at byte 23, so ram[0x7FF] lands at 2070, and byte 2071 follows the RAM.
  EXPECT_EQ(hw_image[8], 0x08);
  EXPECT_EQ(hw_image[15], 0x01);
  EXPECT_EQ(hw_image[16], 0xEF);
  EXPECT_EQ(hw_image[17], 0xBE);
  EXPECT_EQ(hw_image[23 + 0x7FF], 0x5A);
  EXPECT_EQ(hw_image[2071], 0);
  // The CPU image stores pc low byte first at 0..1 and reset_due at byte 18.
  EXPECT_EQ(cpu_image[0], 0x23);
  EXPECT_EQ(cpu_image[1], 0xC1);
  EXPECT_EQ(cpu_image[18], 1);
  // The hash is taken before power-on and reset scramble the state, so an equal hash after loading
  // means every hashed field came back.
  const u64 hash = hardware_hash();
  power_on(0);
  request_reset();
  load_hw_image(hw_image);
  load_cpu_image(cpu_image);
  EXPECT_EQ(hw.cycles, 0x0102030405060708ull);
  EXPECT_EQ(cpu.pc, 0xC123);
  EXPECT_EQ(hardware_hash(), hash);
}

}  // namespace
}  // namespace tw::test
