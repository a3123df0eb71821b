// The CPU-visible registers: write delays, the shared toggle, OAM access, the I/O latch and its
// decay, and the record's state text and save-state image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "ppu/ppu_registers.h"
#include "tests/ppu_test_support.h"

namespace tw::test {
namespace {

// Powers on an NROM console for NTSC at the given CPU/PPU alignment.
void power_on_console(int alignment = 0) { power_on_nrom(kNtsc, alignment, 1); }

// Dots from a $2001 write until rendering is seen on, by alignment: the first dot begin 6 master
// ticks or more after the write.
TEST(PpuRegisters, MaskWriteDelaysFollowTheAlignment) {
  const u32 expected[4] = {3, 2, 2, 3};
  for (int align = 0; align < 4; ++align) {
    power_on_console(align);
    run_to(100, 10);
    ppu_write_register(0x2001, 0x38);
    EXPECT_EQ(ppu.emphasis, 1) << "red emphasis applies at once";
    u32 dots = 0;
    while (!ppu.show_bg) {
      step_dot();
      ++dots;
    }
    EXPECT_EQ(dots, expected[align]) << "align " << align;
  }
}

TEST(PpuRegisters, SecondAddressWriteReachesVAfterItsDelay) {
  // Only alignment 2 takes a fifth dot before v receives t.
  const u32 expected[4] = {4, 4, 5, 4};
  for (int align = 0; align < 4; ++align) {
    power_on_console(align);
    run_to(245, 10);
    ppu_write_register(0x2006, 0x21);
    EXPECT_EQ(ppu.addr_latch, 1);
    ppu_write_register(0x2006, 0x34);
    EXPECT_EQ(ppu.addr_latch, 0);
    // t takes both writes at once, while v follows only after the delay counted below.
    EXPECT_EQ(ppu.t, 0x2134);
    u32 dots = 0;
    while (ppu.v != 0x2134) {
      step_dot();
      ++dots;
    }
    EXPECT_EQ(dots, expected[align]) << "align " << align;
  }
}

TEST(PpuRegisters, ScrollWritesToggleAfterTheirDelayAndStatusReadsResetTheToggle) {
  power_on_console();
  run_to(245, 10);
  hw.data_bus = 0x7D;
  // Fine x takes 0x7D & 7 = 5 at once. The toggle and coarse x, 0x7D >> 3 = 0x0F, land one dot
  // later.
  ppu_write_register(0x2005, 0x7D);
  EXPECT_EQ(ppu.addr_latch, 0);
  EXPECT_EQ(ppu.fine_x, 5);
  step_dot();
  EXPECT_EQ(ppu.addr_latch, 1);
  EXPECT_EQ(ppu.t & 0x1F, 0x0F);
  hw.data_bus = 0x5E;
  ppu_write_register(0x2005, 0x5E);
  step_dot();
  // Fine y 0x5E & 7 = 6 goes into bits 12-14, and coarse y 0x5E >> 3 = 11 into bits 5-9.
  EXPECT_EQ(ppu.t & 0x73E0, (0x5E & 7) << 12 | (0x5E >> 3) << 5);
  EXPECT_EQ(ppu.addr_latch, 0);
  ppu_write_register(0x2006, 0x3F);
  EXPECT_EQ(ppu.addr_latch, 1);
  ppu_read_register(0x2002);
  EXPECT_EQ(ppu.addr_latch, 0);
}

TEST(PpuRegisters, OamDataWritesStoreOutsideRenderingAndSkipDuringIt) {
  power_on_console();
  ppu_write_register(0x2003, 0x02);
  ppu_write_register(0x2004, 0xFF);
  EXPECT_EQ(oam[2], 0xE3) << "attribute bytes have no bits 2-4";
  EXPECT_EQ(ppu.oam_addr, 3);
  ppu_write_register(0x2004, 0x44);
  EXPECT_EQ(oam[3], 0x44);
  ppu_write_register(0x2001, 0x18);
  run_to(30, 100);
  ppu_write_register(0x2003, 0x05);
  ppu_write_register(0x2004, 0x99);
  EXPECT_EQ(oam[5], 0x00);
  EXPECT_EQ(ppu.oam_addr, 0x08);
}

TEST(PpuRegisters, WriteOnlyRegistersReadTheLatch) {
  power_on_console();
  ppu_write_register(0x2003, 0xA5);
  for (u16 address : {0x2000, 0x2001, 0x2003, 0x2005, 0x2006, 0x3FFE})
    EXPECT_EQ(ppu_read_register(address), 0xA5) << std::hex << address;
  ppu.vblank = 0;
  ppu.s0hit = 1;  // reaches the status copy during the read's catch-up
  ppu.overflow = 0;
  // 0xA5 & 0x1F gives 0x05 below the sprite 0 bit.
  EXPECT_EQ(ppu_read_register(0x2002), 0x40 | 0x05) << "status bits 0-4 come from the latch";
  // The status read left 0x45 in the latch, and the next write-only read returns it.
  EXPECT_EQ(ppu_read_register(0x2000), 0x45);
}

TEST(PpuRegisters, LatchBitsDecayUnlessRefreshed) {
  power_on_console();
  ppu_write_register(0x2003, 0xFF);
  for (int i = 0; i < 1000; ++i) step_dot();
  ppu.vblank = 1;
  ppu.s0hit = 1;
  ppu.overflow = 1;
  ppu_read_register(0x2002);  // refreshes bits 5-7 only
  // The refresh gave bits 5-7 a later deadline, while bits 0-4 keep the one set by the write.
  const u64 low_deadline = ppu.io_decay_deadline[0];
  const u64 high_deadline = ppu.io_decay_deadline[7];
  ASSERT_GT(high_deadline, low_deadline);
  while (ppu.io_decay_clock + 1 < low_deadline) step_dot();
  EXPECT_EQ(ppu.io_bus, 0xFF);
  step_dot();
  // At the earlier deadline bits 0-4 fall away, turning 0xFF into 0xE0.
  EXPECT_EQ(ppu.io_bus, 0xE0);
  while (ppu.io_decay_clock < high_deadline) step_dot();
  EXPECT_EQ(ppu.io_bus, 0x00);
  EXPECT_EQ(ppu.io_decay_next, kNoDeadline);
  const u64 clock = ppu.io_decay_clock;
  for (int i = 0; i < 100; ++i) step_dot();
  EXPECT_EQ(ppu.io_decay_clock, clock) << "the clock stands while the latch is 0";
}

TEST(PpuRegisters, ControlWriteSetsEnablesAndNametableBits) {
  power_on_console();
  // Bits 0-1 of the written value land in bits 10-11 of t.
  ppu_write_register(0x2000, 0xBF);
  EXPECT_EQ(ppu.nmi_enable, 1);
  EXPECT_EQ(ppu.inc32, 1);
  EXPECT_EQ(ppu.sprite16, 1);
  EXPECT_EQ(ppu.sprite_table, 1);
  EXPECT_EQ(ppu.bg_table, 1);
  EXPECT_EQ(ppu.t & 0x0C00, 0x0C00);
}

std::string ppu_state_text() { return capture_text(write_ppu_state_lines); }

TEST(PpuRecord, StateTextListsEveryFieldAsBytes) {
  power_on_console();
  ppu.scanline = 0x0105;
  const std::string text = ppu_state_text();
  // Values print in memory byte order, low byte first, so scanline 0x0105 reads 0501.
  EXPECT_EQ(text.rfind("ppu.scanline 0501\nppu.dot 0000\nppu.odd_frame 01\n", 0), 0u);
  EXPECT_NE(text.find("\nppu.oam2 FFFFFFFF"), std::string::npos);
  EXPECT_NE(text.find("\nppu.color 00000000\n"), std::string::npos);
  EXPECT_EQ(text.find("io_decay_next"), std::string::npos);
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 109u);
}

TEST(PpuRecord, SaveImageKeepsTheRecordLayoutAndTheMemories) {
  power_on_console();
  ppu.v = 0x1234;
  ppu.color[3] = 0x2C;
  oam[7] = 0x77;
  nametable_ram[4095] = 0x99;
  refresh_io_bits(0x01);
  std::vector<u8> image(kPpuImageSize);
  store_ppu_image(image.data());
  // v is stored low byte first at 36. The palette byte for index 3 is at 271 and OAM begins at
  // 272, so the last byte of the image is the last nametable byte.
  EXPECT_EQ(image[36], 0x34);
  EXPECT_EQ(image[37], 0x12);
  EXPECT_EQ(image[271], 0x2C);
  u64 cached = 0;
  std::memcpy(&cached, &image[128], 8);
  EXPECT_EQ(cached, ppu.io_decay_next);
  EXPECT_EQ(image[272 + 7], 0x77);
  EXPECT_EQ(image[kPpuImageSize - 1], 0x99);
  // A fresh power-on changes the hash, and loading the image brings the hash back along with the
  // cached decay deadline.
  const u64 hash = ppu_hash_step(0);
  power_on_console();
  EXPECT_NE(ppu_hash_step(0), hash);
  load_ppu_image(image.data());
  EXPECT_EQ(ppu_hash_step(0), hash);
  EXPECT_EQ(ppu.io_decay_next, cached);
  EXPECT_EQ(oam[7], 0x77);
}

}  // namespace
}  // namespace tw::test
