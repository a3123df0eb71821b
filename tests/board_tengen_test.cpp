// Tengen RAMBO-1 and the 800037: PRG and CHR modes, mirroring, the CHR A17 nametable pages, and
// the IRQ counter on either clock with its reload rule and delays.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::BoardImage;
using test::cycles_to_irq;
using test::Pages;

void load(u16 mapper) {
  const std::vector<u8> image = test::board_image({.mapper = mapper, .prg_16k = 16, .chr_8k = 32});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  hw.cycles = 1000;
}

void set_register(u8 index, u8 value) {
  cart_write(0x8000, index);
  cart_write(0x8001, value);
}

Pages prg8(u32 a, u32 b, u32 c, u32 d) {
  return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}

TEST(Rambo1, PrgAndChrModes) {
  struct Case {
    u8 bank_select;
    Pages prg, chr;
  };
  const Case cases[] = {
      {0x00, prg8(5, 6, 7, 31), {0x10, 0x11, 0x20, 0x21, 2, 3, 4, 5}},
      {0x40, prg8(7, 6, 5, 31), {0x10, 0x11, 0x20, 0x21, 2, 3, 4, 5}},  // R6 and R15 swap
      {0x20, prg8(5, 6, 7, 31), {0x10, 0x30, 0x21, 0x31, 2, 3, 4, 5}},  // 1 KiB mode: R8, R9
      {0x80, prg8(5, 6, 7, 31), {2, 3, 4, 5, 0x10, 0x11, 0x20, 0x21}},  // inversion
      {0xA0, prg8(5, 6, 7, 31), {2, 3, 4, 5, 0x10, 0x30, 0x21, 0x31}},
  };
  load(64);
  const u8 values[16] = {0x10, 0x21, 2, 3, 4, 5, 5, 6, 0x30, 0x31, 0, 0, 0, 0, 0, 7};
  for (u8 i = 0; i < 16; ++i) set_register(i, values[i]);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bank_select));
    cart_write(0x8000, c.bank_select);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
  }
}

TEST(Rambo1, MirroringOn64) {
  load(64);
  cart_write(0xA000, 0);
  EXPECT_EQ(cart.mirroring, 1);
  cart_write(0xBFFE, 1);
  EXPECT_EQ(cart.mirroring, 0);
}

// The 800037 takes bit 7 of each of the windows 0-3 as the nametable page of quadrant 0-3.
TEST(Rambo1, Board158NametablesFollowChrA17) {
  struct Case {
    u8 bank_select;
    u8 r0, r1, r2, r8;
    u16 pages[4];
  };
  const Case cases[] = {
      {0x00, 0x80, 0x00, 0x00, 0x00, {0x400, 0x400, 0, 0}},
      {0x20, 0x00, 0x80, 0x00, 0x80, {0, 0x400, 0x400, 0}},
      {0x80, 0x80, 0x80, 0x80, 0x00, {0x400, 0, 0, 0}},  // inverted: windows 0-3 are R2-R5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.bank_select));
    load(158);
    cart_write(0xA000, 1);  // no mirroring register on this wiring
    set_register(0, c.r0);
    set_register(1, c.r1);
    set_register(2, c.r2);
    set_register(8, c.r8);
    cart_write(0x8000, c.bank_select);
    for (u16 q = 0; q < 4; ++q) EXPECT_EQ(nametable_address(u16(0x2003 + q * 0x400)), c.pages[q] | 3) << q;
  }
}

void a12_rise() {
  hw.cycles += 10;
  cart_ppu_bus(0x1000);
  hw.cycles += 1;
  cart_ppu_bus(0x0000);
}

// CPU mode: a clock every fourth cycle after $C001, the reload rule, then one cycle of delay.
TEST(Rambo1, CpuCycleIrq) {
  struct Case {
    u8 latch;
    u32 cycles;
  };
  const Case cases[] = {
      {3, 17},  // reload 3 at cycle 4, 0 at 16
      {2, 17},  // the reload sets bit 0: 3
      {4, 25},  // 5
      {0, 5},   // 0 at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.latch));
    load(64);
    cart_write(0xC000, c.latch);
    cart_write(0xC001, 1);
    cart_write(0xE001, 0);
    EXPECT_EQ(cycles_to_irq(100), c.cycles);
    cart_write(0xE000, 0);
    EXPECT_FALSE(cart_irq());
  }
}

TEST(Rambo1, A12IrqComesTwoCyclesAfterZero) {
  load(64);
  cart_write(0xC000, 1);
  cart_write(0xC001, 0);
  cart_write(0xE001, 0);
  a12_rise();  // reload: 1
  EXPECT_EQ(cart.regs.irq_counter, 1);
  EXPECT_EQ(cycles_to_irq(50), 0u);  // the CPU cycles clock nothing in this mode
  a12_rise();
  EXPECT_EQ(cart.regs.irq_counter, 0);
  EXPECT_EQ(cycles_to_irq(50), 2u);
}

TEST(Rambo1, ClockSourcesExcludeEachOther) {
  load(64);
  cart_write(0xC000, 5);
  cart_write(0xC001, 1);
  for (int i = 0; i < 4; ++i) cart_cpu_cycle();
  EXPECT_EQ(cart.regs.irq_counter, 5);
  a12_rise();
  a12_rise();
  EXPECT_EQ(cart.regs.irq_counter, 5);
}

TEST(Rambo1, AcknowledgeCancelsARunningDelay) {
  load(64);
  cart_write(0xC000, 0);
  cart_write(0xC001, 0);
  cart_write(0xE001, 0);
  a12_rise();  // 0: the delay starts
  cart_write(0xE000, 0);
  cart_write(0xE001, 0);
  EXPECT_EQ(cycles_to_irq(10), 0u);
}

}  // namespace
}  // namespace tw
