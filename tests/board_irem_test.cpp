// Irem boards: G-101 and H3001 banking with the PRG swap, mirroring and the H3001's CPU-cycle
// IRQ; the TAM-S1 and LROG017 latches.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::BoardImage;
using test::cycles_to_irq;
using test::Pages;
using test::load;
using test::Write;
using test::write_all;

// Expands four 8 KiB bank numbers into the eight 4 KiB page numbers that test::prg_pages reports;
// bank 30 becomes pages 60 and 61.
Pages prg8(u32 a, u32 b, u32 c, u32 d) {
  return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}
// Builds on prg8 with 16 KiB banks: prg16(15, 0) gives 8 KiB banks 30, 31, 0 and 1, so pages 60-63
// and then 0-3.
Pages prg16(u32 low, u32 high) { return prg8(low * 2, low * 2 + 1, high * 2, high * 2 + 1); }

// 256 KiB: 8 KiB banks 30 and 31 are the second-last and the last.
TEST(IremG101, PrgRegistersAndTheSwap) {
  struct Case {
    const char* name;
    u16 mapper;
    u8 submapper;
    std::vector<Write> writes;
    Pages prg;
  };
  // Bank values are cut to five bits, so the write of 0x23 selects bank 3. Each case starts from a
  // fresh load and applies its writes in order.
  const Case cases[] = {
      {"G-101 power-on", 32, 0, {}, prg8(0, 0, 30, 31)},
      {"G-101 five-bit banks, any address of the range", 32, 0, {{0x8FFF, 0x23}, {0xA123, 4}}, prg8(3, 4, 30, 31)},
      {"G-101 ctrl bit 1 swaps $8000 and $C000", 32, 0, {{0x8000, 3}, {0xA000, 4}, {0x9000, 2}}, prg8(30, 4, 3, 31)},
      {"G-101 submapper 1 has no swap", 32, 1, {{0x8000, 3}, {0xA000, 4}, {0x9000, 2}}, prg8(3, 4, 30, 31)},
      {"H3001 power-on: PRG 1 is 1", 65, 0, {}, prg8(0, 1, 30, 31)},
      {"H3001 ctrl bit 7 swaps", 65, 0, {{0x8000, 5}, {0xA000, 6}, {0x9000, 0x80}}, prg8(30, 6, 5, 31)},
      {"H3001 ignores the G-101's swap bit", 65, 0, {{0x8000, 5}, {0xA000, 6}, {0x9000, 0x02}}, prg8(5, 6, 30, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 16 banks of 16 KiB make the 256 KiB that puts 8 KiB banks 30 and 31 at the top.
    load({.mapper = c.mapper, .submapper = c.submapper, .prg_16k = 16, .chr_8k = 32});
    write_all(c.writes);
    EXPECT_EQ(test::prg_pages(), c.prg);
  }
}

TEST(IremG101, ChrBanksAndMirroring) {
  for (const u16 mapper : {u16(32), u16(65)}) {
    SCOPED_TRACE(mapper);
    load({.mapper = mapper, .prg_16k = 16, .chr_8k = 32});
    // $B000-$B007 are the eight CHR registers. The expected pages equal the written values, so
    // each register selects one 1 KiB page directly.
    for (u16 w = 0; w < 8; ++w) cart_write(u16(0xB000 + w), u8(0x80 + w * 3));
    EXPECT_EQ(test::chr_pages(), (Pages{0x80, 0x83, 0x86, 0x89, 0x8C, 0x8F, 0x92, 0x95}));
  }

  struct Case {
    u16 mapper;
    u8 submapper;
    Write write;
    u8 mirroring;
  };
  // On mapper 32 submapper 0, bit 0 of $9000 gives 1 when clear and 0 when set. On the H3001, bit
  // 6 of $9001 gives 2 whatever bit 7 holds.
  const Case cases[] = {
      {32, 0, {0x9000, 0}, 1},    {32, 0, {0x9FFF, 1}, 0},  // bit 0: vertical, horizontal
      {32, 1, {0x9000, 0}, 3},                              // submapper 1: one-screen upper
      {65, 0, {0x9001, 0x00}, 1}, {65, 0, {0x9001, 0x80}, 0}, {65, 0, {0x9001, 0x40}, 2}, {65, 0, {0x9001, 0xC0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapper << "/" << int(c.submapper) << " " << int(c.write.value));
    load({.mapper = c.mapper, .submapper = c.submapper, .prg_16k = 16, .chr_8k = 32});
    // Only submapper 0 gets the 0xFF marker, so the submapper 1 case checks the value that load
    // and the write leave together.
    if (c.submapper == 0) cart.mirroring = 0xFF;  // so that the write has to set it
    cart_write(c.write.address, c.write.value);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

TEST(IremH3001, IrqCountsDownToZeroOnce) {
  load({.mapper = 65, .prg_16k = 16, .chr_8k = 32});
  // $9005 is the reload's high byte and $9006 its low byte, giving 0x0102 = 258. The reload is
  // written before $9004 copies it into the counter, and $9003 bit 7 then starts counting.
  write_all({{0x9005, 0x01}, {0x9006, 0x02}, {0x9004, 0}, {0x9003, 0x80}});
  // Here 0 means no IRQ came within the limit passed in.
  EXPECT_EQ(cycles_to_irq(1000), 0x102u);
  EXPECT_EQ(cart.regs.irq_counter16, 0);
  cart_write(0x9003, 0x80);  // acknowledges; the counter stays at 0
  EXPECT_FALSE(cart_irq());
  // The counter stays at 0 after it fires, so it raises no second IRQ.
  EXPECT_EQ(cycles_to_irq(1000), 0u);

  write_all({{0x9005, 0}, {0x9006, 3}});
  cart_write(0x9004, 0);
  EXPECT_EQ(cycles_to_irq(1000), 3u);
  // One $9004 write both copies the reload of 3 back into the counter and clears the pending IRQ.
  cart_write(0x9004, 0);  // reloads and acknowledges
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cart.regs.irq_counter16, 3);
  // With $9003 bit 7 clear, the counter holds its value over the cycles run.
  cart_write(0x9003, 0x00);  // disabled: no counting
  EXPECT_EQ(cycles_to_irq(100), 0u);
  EXPECT_EQ(cart.regs.irq_counter16, 3);
}

TEST(IremTamS1, LatchSwitchesC000BelowTheFixedLastBank) {
  load({.mapper = 97, .prg_16k = 16, .chr_8k = 1});
  // At power-on the last of the 16 banks sits at $8000, and the switchable bank 0 sits at $C000.
  EXPECT_EQ(test::prg_pages(), prg16(15, 0));
  // The low five bits select the $C000 bank. Bit 7 sets mirroring to 1 when set and 0 when clear,
  // as the 0x23 write shows.
  cart_write(0x8000, 0x85);
  EXPECT_EQ(test::prg_pages(), prg16(15, 5));
  EXPECT_EQ(cart.mirroring, 1);
  cart_write(0xBFFF, 0x23);  // five bits
  EXPECT_EQ(test::prg_pages(), prg16(15, 3));
  EXPECT_EQ(cart.mirroring, 0);
  cart_write(0xC000, 0x87);  // outside the register
  EXPECT_EQ(test::prg_pages(), prg16(15, 3));
}

// Uses 2 × 8 KiB of CHR ROM plus CHR RAM, and sets flags6 0x08, which the test reads back as
// four-screen.
BoardImage lrog017() { return {.mapper = 77, .prg_16k = 16, .chr_8k = 2, .chr_ram = 0x07, .flags6 = 0x08}; }

TEST(IremLrog017, RomBankBesideTheChrRam) {
  // The PRG byte at 0x10 (0xFF) lets a write to $8010 through unchanged. The byte at 0x11 (0x21)
  // is the one the write to $8011 conflicts with.
  load(lrog017(), {{0x10, 0xFF}, {0x11, 0x21}});
  // The CHR RAM begins right after the 16 KiB of CHR ROM.
  ASSERT_EQ(cart.chr_writable_offset, 16u * 1024);
  EXPECT_TRUE(cart.header.four_screen);
  // 0x35: the low nibble 5 is a 32 KiB PRG bank, giving 16 KiB banks 10 and 11. The high nibble 3
  // is a 2 KiB CHR ROM bank, giving 1 KiB pages 6 and 7 at $0000.
  cart_write(0x8010, 0x35);
  EXPECT_EQ(test::prg_pages(), prg16(10, 11));
  const Pages chr = {6, 7, 18, 19, 20, 21, 22, 23};  // RAM pages: at 16 KiB, PPU address kept
  EXPECT_EQ(test::chr_pages(), chr);
  // Only the two ROM pages at $0000-$07FF refuse writes.
  for (u32 w = 0; w < 8; ++w) EXPECT_EQ(cart.chr_writable[w], w >= 2) << w;
  // $0810 lands in RAM and reads back 0x5A. The write to ROM at $0010 leaves the ROM byte in
  // place.
  cart_pattern_write(0x0810, 0x5A);
  cart_pattern_write(0x0010, 0x5A);
  EXPECT_EQ(cart_pattern_fetch(0x0810), 0x5A);
  EXPECT_EQ(cart_pattern_fetch(0x0010), 6);

  load(lrog017(), {{0x10, 0xFF}, {0x11, 0x21}});
  // The ROM's 0x21 takes effect: PRG nibble 1 gives banks 2 and 3, and CHR nibble 2 gives page 4.
  cart_write(0x8011, 0xFF);  // bus conflict: 0x21
  EXPECT_EQ(test::prg_pages(), prg16(2, 3));
  EXPECT_EQ(test::chr_pages()[0], 4u);
}

}  // namespace
}  // namespace tw
