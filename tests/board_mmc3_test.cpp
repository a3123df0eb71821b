// MMC3, TxSROM and TQROM: bank registers, work RAM protection, mirroring, the IRQ registers and
// the two wirings.
#include <gtest/gtest.h>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;
using test::load;

BoardImage mmc3(u16 mapper = 4) { return {.mapper = mapper, .prg_16k = 8, .chr_8k = 32, .prg_ram = 0x07}; }

void set_registers(const u8 (&values)[8]) {
  for (u8 i = 0; i < 8; ++i) {
    cart_write(0x8000, i);
    cart_write(0x8001, values[i]);
  }
}

TEST(Mmc3, PowerOn) {
  load(mmc3());
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 28, 29, 30, 31}));
  EXPECT_EQ(cart.mirroring, 1);
  EXPECT_TRUE(cart.wram_readable);
  EXPECT_TRUE(cart.wram_writable);
}

TEST(Mmc3, PrgAndChrModes) {
  struct Case {
    u8 bank_select;
    Pages prg, chr;
  };
  const Case cases[] = {
      {0x00, {10, 11, 14, 15, 28, 29, 30, 31}, {16, 17, 32, 33, 3, 4, 5, 6}},
      {0x40, {28, 29, 14, 15, 10, 11, 30, 31}, {16, 17, 32, 33, 3, 4, 5, 6}},  // $8000 and $C000 swap
      {0x80, {10, 11, 14, 15, 28, 29, 30, 31}, {3, 4, 5, 6, 16, 17, 32, 33}},  // CHR inversion
  };
  load(mmc3());
  set_registers({0x11, 0x21, 3, 4, 5, 6, 5, 7});  // the 2 KiB registers ignore bit 0
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bank_select);
    cart_write(0x8000, c.bank_select);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
  }
}

TEST(Mmc3, RegistersDecodeAddressBits0And13To15) {
  load(mmc3());
  cart_write(0x9FFE, 6);
  cart_write(0x9FFF, 9);
  EXPECT_EQ(cart.regs.reg[6], 9);
  cart_write(0xBFFE, 1);
  EXPECT_EQ(cart.mirroring, 0);
  cart_write(0xDFFE, 0x42);
  EXPECT_EQ(cart.regs.irq_latch, 0x42);
}

TEST(Mmc3, WorkRamProtect) {
  struct Case {
    u8 value;
    bool readable, writable;
  };
  const Case cases[] = {{0x80, true, true}, {0xC0, true, false}, {0x00, false, false}, {0x40, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    load(mmc3());
    cart_write(0x6000, 0x11);
    cart_write(0xA001, c.value);
    cart_write(0x6000, 0x22);
    u8 value = 0x77;
    EXPECT_EQ(cart_read(0x6000, value), c.readable);
    EXPECT_EQ(value, c.readable ? (c.writable ? 0x22 : 0x11) : 0x77);
  }
}

TEST(Mmc3, IrqRegisters) {
  load(mmc3());
  auto& r = cart.regs;
  cart_write(0xC000, 2);
  cart_write(0xC001, 0);
  EXPECT_EQ(r.irq_reload, 1);
  cart_write(0xE001, 0);
  u64 cycle = 100;
  auto a12_rise = [&] {
    hw.cycles = cycle;
    cart_ppu_bus(0x1000);
    hw.cycles = cycle + 1;
    cart_ppu_bus(0x0000);
    cycle += 10;
  };
  a12_rise();  // reload to 2
  a12_rise();  // 1
  EXPECT_FALSE(cart_irq());
  a12_rise();  // 0: IRQ
  EXPECT_TRUE(cart_irq());
  cart_write(0xE000, 0);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(r.irq_enable, 0);
}

// With a latch of 0 the revisions part: the MMC3C asserts on every clock after a reload, the MMC3A
// (submapper 4) only on the clock after a $C001 write. A latch above 0 counts alike on both.
TEST(Mmc3, RevisionAAssertsOnlyWhenARequestedReloadLoadsZero) {
  struct Case {
    u8 submapper, latch;
    std::vector<bool> irq_after_clock;  // the line after each clock, acknowledged after reading
  };
  const Case cases[] = {
      {0, 0, {true, true, true, true}},
      {4, 0, {true, false, false, false}},
      {0, 1, {false, true, false, true}},
      {4, 1, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "submapper " << int(c.submapper) << " latch " << int(c.latch));
    BoardImage image = mmc3();
    image.submapper = c.submapper;
    load(image);
    cart_write(0xC000, c.latch);
    cart_write(0xC001, 0);
    cart_write(0xE001, 0);
    u64 cycle = 100;
    for (const bool expected : c.irq_after_clock) {
      hw.cycles = cycle;
      cart_ppu_bus(0x1000);
      hw.cycles = cycle + 1;
      cart_ppu_bus(0x0000);
      cycle += 10;
      EXPECT_EQ(cart_irq(), expected);
      cart_write(0xE000, 0);  // acknowledge, and enable again
      cart_write(0xE001, 0);
    }
  }
}

TEST(Mmc3, TxsromNametablesFollowChrBit7) {
  load(mmc3(118));
  set_registers({0x80, 0x00, 0x00, 0x80, 0, 0, 0, 1});
  cart_write(0xA000, 1);  // ignored: the board wires CIRAM A10 itself
  EXPECT_EQ(nametable_address(0x2005), 0x405);
  EXPECT_EQ(nametable_address(0x2405), 0x405);
  EXPECT_EQ(nametable_address(0x2805), 0x005);
  EXPECT_EQ(nametable_address(0x2C05), 0x005);
  cart_write(0x8000, 0x80);  // inverted: $2000-$2FFF use the 1 KiB registers 2-5
  EXPECT_EQ(nametable_address(0x2005), 0x005);
  EXPECT_EQ(nametable_address(0x2405), 0x405);
}

TEST(Mmc3, TqromChrBit6SelectsChrRam) {
  load({.mapper = 119, .prg_16k = 8, .chr_8k = 8, .prg_ram = 0x07, .chr_ram = 0x07});
  ASSERT_EQ(cart.chr_writable_offset, 64u * 1024);
  set_registers({0, 0, 0x41, 0x05, 0, 0, 0, 1});
  EXPECT_EQ(cart.chr_off[4], cart.chr_writable_offset + 0x400);
  EXPECT_TRUE(cart.chr_writable[4]);
  EXPECT_FALSE(cart.chr_writable[5]);
  cart_pattern_write(0x1010, 0x5A);
  EXPECT_EQ(cart_pattern_fetch(0x1010), 0x5A);
  cart_pattern_write(0x1410, 0x5A);
  EXPECT_EQ(cart_pattern_fetch(0x1410), 5);  // CHR ROM page 5
  cart_write(0x8000, 2);
  cart_write(0x8001, 0x01);  // back to ROM
  EXPECT_EQ(cart_pattern_fetch(0x1010), 1);
  EXPECT_FALSE(cart.chr_writable[4]);
}

}  // namespace
}  // namespace tw
