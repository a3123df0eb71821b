// Discrete-logic boards: power-on banking, latch writes, bank wrap and bus conflicts.
#include <gtest/gtest.h>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;

constexpr u8 kChrRam8k = 0x07;
constexpr u8 kChrRam16k = 0x08;

void load(const BoardImage& b) {
  const std::vector<u8> image = test::board_image(b);
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
}

TEST(DiscreteBoards, PowerOnBanking) {
  struct Case {
    const char* name;
    BoardImage image;
    Pages prg, chr;
    u8 mirroring;
  };
  const Pages identity = {0, 1, 2, 3, 4, 5, 6, 7};
  const Case cases[] = {
      {"NROM-128 mirrors its 16 KiB", {.mapper = 0, .prg_16k = 1, .flags6 = 1}, {0, 1, 2, 3, 0, 1, 2, 3}, identity, 1},
      {"UxROM fixes the last 16 KiB", {.mapper = 2, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       {0, 1, 2, 3, 28, 29, 30, 31}, identity, 0},
      {"UxROM of 48 KiB", {.mapper = 2, .prg_16k = 3, .chr_8k = 0, .chr_ram = kChrRam8k},
       {0, 1, 2, 3, 8, 9, 10, 11}, identity, 0},
      {"CNROM", {.mapper = 3, .prg_16k = 2, .chr_8k = 4}, identity, identity, 0},
      {"AxROM starts one-screen lower", {.mapper = 7, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, identity,
       identity, 2},
      {"GxROM", {.mapper = 66, .prg_16k = 8, .chr_8k = 4}, identity, identity, 0},
      {"BNROM", {.mapper = 34, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, identity, identity, 0},
      {"CPROM", {.mapper = 13, .prg_16k = 2, .chr_8k = 0, .chr_ram = kChrRam16k}, identity,
       {0, 1, 2, 3, 0, 1, 2, 3}, 0},
      {"UN1ROM", {.mapper = 94, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, {0, 1, 2, 3, 28, 29, 30, 31},
       identity, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

TEST(DiscreteBoards, LatchWritesWrapAndMeetBusConflicts) {
  struct Case {
    const char* name;
    BoardImage image;
    u8 rom_byte;  // the PRG byte under the written address
    u8 value;
    u8 latch;     // the value that took effect
    Pages prg, chr;
    u8 mirroring;
  };
  const Pages identity = {0, 1, 2, 3, 4, 5, 6, 7};
  const Pages high_chr = {8, 9, 10, 11, 12, 13, 14, 15};
  const BoardImage uxrom = {.mapper = 2, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k};
  BoardImage uxrom_conflicts = uxrom;
  uxrom_conflicts.submapper = 2;
  const Case cases[] = {
      {"UxROM bank 15 of 8 wraps to 7", uxrom, 0x00, 0x0F, 0x0F, {28, 29, 30, 31, 28, 29, 30, 31}, identity, 0},
      {"UxROM submapper 2 ANDs with the ROM", uxrom_conflicts, 0x05, 0x0F, 0x05, {20, 21, 22, 23, 28, 29, 30, 31},
       identity, 0},
      {"UxROM of 48 KiB: bank 3 is masked into the buffer's padding, not wrapped onto page 0",
       {.mapper = 2, .prg_16k = 3, .chr_8k = 0, .chr_ram = kChrRam8k}, 0x00, 0x03, 0x03,
       {12, 13, 14, 15, 8, 9, 10, 11}, identity, 0},
      {"UN1ROM takes bits 2-4", {.mapper = 94, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, 0xFF, 0x0C, 0x0C,
       {12, 13, 14, 15, 28, 29, 30, 31}, identity, 0},
      {"CNROM bank 5 of 4 wraps to 1", {.mapper = 3, .prg_16k = 2, .chr_8k = 4}, 0x00, 0x05, 0x05, identity, high_chr,
       0},
      {"CNROM submapper 2", {.mapper = 3, .submapper = 2, .prg_16k = 2, .chr_8k = 4}, 0x01, 0x03, 0x01, identity,
       high_chr, 0},
      {"AxROM bank and one-screen upper", {.mapper = 7, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, 0x00, 0x13,
       0x13, {24, 25, 26, 27, 28, 29, 30, 31}, identity, 3},
      {"GxROM", {.mapper = 66, .prg_16k = 8, .chr_8k = 4}, 0x00, 0x21, 0x21, {16, 17, 18, 19, 20, 21, 22, 23},
       high_chr, 0},
      {"BNROM always conflicts", {.mapper = 34, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, 0x03, 0xFF, 0x03,
       {24, 25, 26, 27, 28, 29, 30, 31}, identity, 0},
      {"CPROM switches $1000 only", {.mapper = 13, .prg_16k = 2, .chr_8k = 0, .chr_ram = kChrRam16k}, 0xFF, 0x02,
       0x02, identity, {0, 1, 2, 3, 8, 9, 10, 11}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    cart.prg[cart.prg_off[0] + 0x123] = c.rom_byte;
    cart_write(0x8123, c.value);
    EXPECT_EQ(cart.regs.latch, c.latch);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

TEST(DiscreteBoards, WritesBelowPrgSpaceChangeNoBank) {
  load({.mapper = 2, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k});
  const Pages before = test::prg_pages();
  cart_write(0x6000, 3);
  cart_write(0x4020, 3);
  EXPECT_EQ(test::prg_pages(), before);
  EXPECT_EQ(cart.regs.latch, 0);
}

}  // namespace
}  // namespace tw
