// MMC2 and MMC4: PRG layout, mirroring, and the CHR latches set by pattern fetches.
#include <gtest/gtest.h>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::Pages;

void load(u16 mapper) {
  const std::vector<u8> image = test::board_image({.mapper = mapper, .prg_16k = 8, .chr_8k = 16});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  // 4 KiB banks 4 and 5 at $0000 (latch $FD / $FE), 6 and 7 at $1000.
  for (u8 i = 0; i < 4; ++i) cart_write(u16(0xB000 + 0x1000 * i), u8(4 + i));
}

// A fetch as the PPU makes it: the read under the strobe, then the strobe's release.
u8 fetch(u16 address) {
  cart_pattern_fetch_done(1);
  const u8 value = cart_pattern_fetch(address);
  cart_pattern_fetch_done(0);
  return value;
}

u8 bank_at(u16 address) { return u8(fetch(address) / 4); }

TEST(Mmc2Mmc4, PrgLayout) {
  load(9);
  cart_write(0xA000, 3);
  EXPECT_EQ(test::prg_pages(), (Pages{6, 7, 26, 27, 28, 29, 30, 31}));
  load(10);
  cart_write(0xA000, 3);
  EXPECT_EQ(test::prg_pages(), (Pages{12, 13, 14, 15, 28, 29, 30, 31}));
}

TEST(Mmc2Mmc4, MirroringRegister) {
  load(9);
  cart_write(0xF000, 1);
  EXPECT_EQ(cart.mirroring, 0);
  cart_write(0xF000, 0);
  EXPECT_EQ(cart.mirroring, 1);
}

TEST(Mmc2Mmc4, LatchesStartAtFe) {
  load(9);
  EXPECT_EQ(cart.regs.chr0, 0xFE);
  EXPECT_EQ(cart.regs.chr1, 0xFE);
  EXPECT_EQ(bank_at(0x0000), 5);
  EXPECT_EQ(bank_at(0x1000), 7);
}

TEST(Mmc2Mmc4, FetchAddressesThatSwitchALatch) {
  struct Case {
    u16 board, address;
    u8 low_bank, high_bank;
  };
  const Case cases[] = {
      {9, 0x0FD8, 4, 7},  {10, 0x0FD8, 4, 7}, {9, 0x0FD9, 5, 7},  // MMC2 compares the whole address below $1000
      {10, 0x0FD9, 4, 7}, {9, 0x1FD8, 5, 6},  {9, 0x1FDF, 5, 6},  {10, 0x1FDA, 5, 6},
      {9, 0x0FD0, 5, 7},  {9, 0x0FC8, 5, 7},  {10, 0x1FF8, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.board << " " << std::hex << c.address);
    load(c.board);
    fetch(c.address);
    EXPECT_EQ(bank_at(0x0000), c.low_bank);
    EXPECT_EQ(bank_at(0x1000), c.high_bank);
  }
  load(9);
  fetch(0x0FD8);
  fetch(0x0FE8);
  EXPECT_EQ(bank_at(0x0000), 5);
  fetch(0x1FD8);
  fetch(0x1FEA);
  EXPECT_EQ(bank_at(0x1000), 7);
}

TEST(Mmc2Mmc4, LatchTakesEffectAfterTheFetch) {
  load(9);
  cart_pattern_fetch_done(1);
  EXPECT_EQ(cart_pattern_fetch(0x0FD8) / 4, 5);  // the triggering fetch still reads the old bank
  EXPECT_EQ(cart.regs.pattern_pending, 1);
  EXPECT_EQ(cart.regs.pattern_addr, 0x0FD8);
  cart_pattern_fetch(0x0FE8);  // a second read under the same strobe is not recorded
  cart_pattern_fetch_done(1);
  EXPECT_EQ(cart.regs.chr0, 0xFE);
  cart_pattern_fetch_done(0);
  EXPECT_EQ(cart.regs.chr0, 0xFD);
  EXPECT_EQ(cart.regs.pattern_pending, 0);
  EXPECT_EQ(bank_at(0x0000), 4);
}

}  // namespace
}  // namespace tw
