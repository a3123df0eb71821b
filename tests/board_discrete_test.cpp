// Discrete-logic and unlicensed latch boards: power-on banking, register writes, bank wrap, bus
// conflicts, the NTDEC 2722 IRQ and the CNROM copy protection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/bus.h"
#include "machine/cpu.h"
#include "machine/machine.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;
using test::load;
using test::halves;

// Counts in the NES 2.0 CHR RAM shift form, where the size is 64 << count: 64 << 7 is 8 KiB and 64
// << 8 is 16 KiB. The 0x09 used further down is therefore 32 KiB.
constexpr u8 kChrRam8k = 0x07;
constexpr u8 kChrRam16k = 0x08;

// The same board as an iNES 1.0 image.
void load_ines(const BoardImage& b) {
  // Header byte 7's low nibble holds the NES 2.0 identifier bits, and bytes 8-15 hold the NES 2.0
  // fields such as the submapper. Clearing both leaves a header that reads as iNES 1.0, so any
  // submapper in `b` is lost.
  std::vector<u8> image = test::board_image(b);
  image[7] &= 0xF0;
  std::fill(image.begin() + 8, image.begin() + 16, u8(0));
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
}

// Returns eight consecutive page numbers from `first`, restarting every `count` pages. With the
// default count of 8 nothing restarts, so run(16) is 16..23.
Pages run(u32 first, u32 count = 8) {
  Pages p{};
  for (u32 i = 0; i < 8; ++i) p[i] = first + i % count;
  return p;
}

// Two 16 KiB banks as 4 KiB pages.

TEST(DiscreteBoards, PowerOnBanking) {
  // PRG pages are the eight 4 KiB windows of $8000-$FFFF and CHR pages the eight 1 KiB windows of
  // the pattern space. The case names give mirroring 2 as one-screen lower and 3 as one-screen
  // upper; flags6 bit 0 gives 1.
  struct Case {
    const char* name;
    BoardImage image;
    Pages prg, chr;
    u8 mirroring;
  };
  const Pages identity = {0, 1, 2, 3, 4, 5, 6, 7};
  // Each expected PRG page is a 4 KiB index into the image. UxROM's 8 x 16 KiB gives 32 pages, so
  // the fixed last bank is pages 28-31. The 48 KiB UxROM's last bank is pages 8-11. CPROM's
  // switchable $1000 half starts at bank 0, repeating pages 0-3.
  const Case cases[] = {
      {"NROM-128 mirrors its 16 KiB", {.mapper = 0, .prg_16k = 1, .flags6 = 1}, {0, 1, 2, 3, 0, 1, 2, 3}, identity, 1},
      {"UxROM fixes the last 16 KiB",
       {.mapper = 2, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       {0, 1, 2, 3, 28, 29, 30, 31},
       identity,
       0},
      {"UxROM of 48 KiB",
       {.mapper = 2, .prg_16k = 3, .chr_8k = 0, .chr_ram = kChrRam8k},
       {0, 1, 2, 3, 8, 9, 10, 11},
       identity,
       0},
      {"CNROM", {.mapper = 3, .prg_16k = 2, .chr_8k = 4}, identity, identity, 0},
      {"AxROM starts one-screen lower",
       {.mapper = 7, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       identity,
       identity,
       2},
      {"GxROM", {.mapper = 66, .prg_16k = 8, .chr_8k = 4}, identity, identity, 0},
      {"BNROM", {.mapper = 34, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k}, identity, identity, 0},
      {"CPROM",
       {.mapper = 13, .prg_16k = 2, .chr_8k = 0, .chr_ram = kChrRam16k},
       identity,
       {0, 1, 2, 3, 0, 1, 2, 3},
       0},
      {"UN1ROM",
       {.mapper = 94, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       {0, 1, 2, 3, 28, 29, 30, 31},
       identity,
       0},
  };
  // Every case reloads its own image, so no bank state carries from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

// Each case plants a PRG byte under $8123, writes one value there and checks the latch, the banks
// and the mirroring. On conflicting boards the latch is the value ANDed with the planted byte.
TEST(DiscreteBoards, LatchWritesWrapAndMeetBusConflicts) {
  struct Case {
    const char* name;
    BoardImage image;
    u8 rom_byte;  // the PRG byte under the written address
    u8 value;
    u8 latch;  // the value that took effect
    Pages prg, chr;
    u8 mirroring;
  };
  const Pages identity = {0, 1, 2, 3, 4, 5, 6, 7};
  const Pages high_chr = {8, 9, 10, 11, 12, 13, 14, 15};
  // Submapper 2 of this board is the AND-conflict wiring: in the second case 0x0F & 0x05 = 5
  // selects 16 KiB bank 5, pages 20-23.
  const BoardImage uxrom = {.mapper = 2, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k};
  BoardImage uxrom_conflicts = uxrom;
  uxrom_conflicts.submapper = 2;
  // In the 48 KiB case, bank 3 & 3 = 3 maps pages 12-15, past the image's 12 pages, rather than 3
  // mod 3 = 0. UN1ROM's 0x0C >> 2 = 3 also gives pages 12-15. AxROM's 0x13 takes bank 3 (pages
  // 24-31) and upper one-screen from bit 4. GxROM's 0x21 takes PRG bits 4-5 (bank 2, pages 16-23)
  // and CHR bits 0-1 (bank 1). CPROM's 0x02 maps 4 KiB CHR bank 2 at $1000, pages 8-11.
  const Case cases[] = {
      {"UxROM bank 15 of 8 wraps to 7", uxrom, 0x00, 0x0F, 0x0F, {28, 29, 30, 31, 28, 29, 30, 31}, identity, 0},
      {"UxROM submapper 2 ANDs with the ROM",
       uxrom_conflicts,
       0x05,
       0x0F,
       0x05,
       {20, 21, 22, 23, 28, 29, 30, 31},
       identity,
       0},
      {"UxROM of 48 KiB: bank 3 is masked into the buffer's padding, not wrapped onto page 0",
       {.mapper = 2, .prg_16k = 3, .chr_8k = 0, .chr_ram = kChrRam8k},
       0x00,
       0x03,
       0x03,
       {12, 13, 14, 15, 8, 9, 10, 11},
       identity,
       0},
      {"UN1ROM takes bits 2-4",
       {.mapper = 94, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       0xFF,
       0x0C,
       0x0C,
       {12, 13, 14, 15, 28, 29, 30, 31},
       identity,
       0},
      {"CNROM bank 5 of 4 wraps to 1",
       {.mapper = 3, .prg_16k = 2, .chr_8k = 4},
       0x00,
       0x05,
       0x05,
       identity,
       high_chr,
       0},
      {"CNROM submapper 2",
       {.mapper = 3, .submapper = 2, .prg_16k = 2, .chr_8k = 4},
       0x01,
       0x03,
       0x01,
       identity,
       high_chr,
       0},
      {"AxROM bank and one-screen upper",
       {.mapper = 7, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       0x00,
       0x13,
       0x13,
       {24, 25, 26, 27, 28, 29, 30, 31},
       identity,
       3},
      {"GxROM",
       {.mapper = 66, .prg_16k = 8, .chr_8k = 4},
       0x00,
       0x21,
       0x21,
       {16, 17, 18, 19, 20, 21, 22, 23},
       high_chr,
       0},
      {"BNROM always conflicts",
       {.mapper = 34, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       0x03,
       0xFF,
       0x03,
       {24, 25, 26, 27, 28, 29, 30, 31},
       identity,
       0},
      {"CPROM switches $1000 only",
       {.mapper = 13, .prg_16k = 2, .chr_8k = 0, .chr_ram = kChrRam16k},
       0xFF,
       0x02,
       0x02,
       identity,
       {0, 1, 2, 3, 8, 9, 10, 11},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    // Window 0 covers $8000-$8FFF, so its offset plus 0x123 is the ROM byte the write to $8123
    // meets. It must be planted before the write for the conflict AND to see it.
    cart.prg[cart.prg_off[0] + 0x123] = c.rom_byte;
    cart_write(0x8123, c.value);
    EXPECT_EQ(cart.regs.latch, c.latch);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

// On UxROM, writes at $6000 and $4020 fall outside the $8000-$FFFF latch, so neither the banks nor
// the latch change.
TEST(DiscreteBoards, WritesBelowPrgSpaceChangeNoBank) {
  load({.mapper = 2, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k});
  const Pages before = test::prg_pages();
  cart_write(0x6000, 3);
  cart_write(0x4020, 3);
  EXPECT_EQ(test::prg_pages(), before);
  EXPECT_EQ(cart.regs.latch, 0);
}

// --- Unlicensed boards -------------------------------------------------------------------------

BoardImage nina001() { return {.mapper = 34, .submapper = 1, .prg_16k = 4, .chr_8k = 8, .prg_ram = 0x07}; }

// NSF's 4 x 16 KiB is 16 pages, so its fixed last window is page 15. Camerica and Quattro fix
// $C000 to banks 15 and 3. HES and Caltron take mirroring from their registers, not flags6, so HES
// reads 0 despite flags6 = 1. NTDEC's 8 KiB banks 4, 5, 0 and 7 appear as the page pairs 8-9,
// 10-11, 0-1 and 14-15.
TEST(UnlicensedBoards, PowerOnBanking) {
  struct Case {
    const char* name;
    BoardImage image;
    Pages prg, chr;
    u8 mirroring;
  };
  const Case cases[] = {
      {"Color Dreams", {.mapper = 11, .prg_16k = 8, .chr_8k = 16}, run(0), run(0), 0},
      {"Death Race", {.mapper = 144, .prg_16k = 8, .chr_8k = 16, .flags6 = 1}, run(0), run(0), 1},
      {"NSF cartridge: page 0 but the last 4 KiB",
       {.mapper = 31, .prg_16k = 4, .chr_8k = 1},
       {0, 0, 0, 0, 0, 0, 0, 15},
       run(0),
       0},
      {"Camerica as UxROM", {.mapper = 71, .prg_16k = 16, .chr_8k = 0, .chr_ram = kChrRam8k}, halves(0, 15), run(0), 0},
      {"Quattro: inner 0, $C000 bank 3",
       {.mapper = 232, .prg_16k = 16, .chr_8k = 0, .chr_ram = kChrRam8k},
       halves(0, 3),
       run(0),
       0},
      {"NINA-001: both CHR halves bank 0", nina001(), run(0), {0, 1, 2, 3, 0, 1, 2, 3}, 0},
      {"NINA-003/006", {.mapper = 79, .prg_16k = 4, .chr_8k = 8}, run(0), run(0), 0},
      {"Sachen 3015", {.mapper = 146, .prg_16k = 4, .chr_8k = 8}, run(0), run(0), 0},
      {"Sachen SA-008-A", {.mapper = 148, .prg_16k = 4, .chr_8k = 8}, run(0), run(0), 0},
      {"HES: mirroring from bit 7", {.mapper = 113, .prg_16k = 16, .chr_8k = 16, .flags6 = 1}, run(0), run(0), 0},
      {"NTDEC 2722: banks 4, 5, 0, 7",
       {.mapper = 40, .prg_16k = 4, .chr_8k = 1},
       {8, 9, 10, 11, 0, 1, 14, 15},
       run(0),
       0},
      {"Caltron: mirroring 1 - bit 5", {.mapper = 41, .prg_16k = 16, .chr_8k = 16}, run(0), run(0), 1},
      {"Active Enterprises as written with 0", {.mapper = 228, .prg_16k = 32, .chr_8k = 16}, run(0), run(0), 1},
      {"CNROM with copy protection", {.mapper = 185, .prg_16k = 1, .chr_8k = 1}, {0, 1, 2, 3, 0, 1, 2, 3}, run(0), 0},
      {"J87", {.mapper = 87, .prg_16k = 2, .chr_8k = 4}, run(0), run(0), 0},
      {"Crazy Climber: both 16 KiB at bank 0",
       {.mapper = 180, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k},
       halves(0, 0),
       run(0),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

// One write each, from power-on; `rom_byte` is the PRG byte under a write of $8000-$FFFF.
TEST(UnlicensedBoards, RegisterWrites) {
  struct Case {
    const char* name;
    BoardImage image;
    u16 address;
    u8 rom_byte;
    u8 value;
    Pages prg, chr;
    u8 mirroring;
  };
  const BoardImage color_dreams = {.mapper = 11, .prg_16k = 8, .chr_8k = 16};
  const BoardImage death_race = {.mapper = 144, .prg_16k = 8, .chr_8k = 16};
  const BoardImage nina003 = {.mapper = 79, .prg_16k = 4, .chr_8k = 8};
  const BoardImage sachen3015 = {.mapper = 146, .prg_16k = 4, .chr_8k = 8};
  const BoardImage sachen_sa008 = {.mapper = 148, .prg_16k = 4, .chr_8k = 8};
  const BoardImage hes = {.mapper = 113, .prg_16k = 16, .chr_8k = 16};
  const BoardImage j87 = {.mapper = 87, .prg_16k = 2, .chr_8k = 4};
  const BoardImage crazy_climber = {.mapper = 180, .prg_16k = 8, .chr_8k = 0, .chr_ram = kChrRam8k};
  const BoardImage quattro = {.mapper = 232, .prg_16k = 16, .chr_8k = 0, .chr_ram = kChrRam8k};
  BoardImage quattro_sub1 = quattro;
  quattro_sub1.submapper = 1;
  const BoardImage nsf = {.mapper = 31, .prg_16k = 4, .chr_8k = 1};
  const BoardImage ntdec = {.mapper = 40, .prg_16k = 4, .chr_8k = 1};
  const Case cases[] = {
      {"Color Dreams: PRG bits 0-1, CHR bits 4-7", color_dreams, 0x8000, 0xFF, 0x52, run(16), run(40), 0},
      {"Color Dreams: bus conflict", color_dreams, 0x8000, 0x31, 0xFF, run(8), run(24), 0},
      {"Death Race: bit 0 set before the conflict", death_race, 0x8000, 0xFF, 0x52, run(24), run(40), 0},
      {"Death Race: bit 0 from the ROM alone", death_race, 0x8000, 0xFE, 0x53, run(16), run(40), 0},
      {"NINA-003/006 at $4100", nina003, 0x4100, 0, 0x0D, run(8), run(40), 0},
      {"NINA-003/006 at $5F00", nina003, 0x5F00, 0, 0x0D, run(8), run(40), 0},
      {"NINA-003/006 ignores A8 clear", nina003, 0x4200, 0, 0x0D, run(0), run(0), 0},
      {"NINA-003/006 ignores $6100", nina003, 0x6100, 0, 0x0D, run(0), run(0), 0},
      {"NINA-003/006 ignores $8000", nina003, 0x8000, 0xFF, 0x0D, run(0), run(0), 0},
      {"Sachen 3015 at $5FFF", sachen3015, 0x5FFF, 0, 0x0E, run(8), run(48), 0},
      {"Sachen SA-008-A", sachen_sa008, 0x8000, 0xFF, 0x0D, run(8), run(40), 0},
      {"Sachen SA-008-A: bus conflict", sachen_sa008, 0x8000, 0x09, 0x0F, run(8), run(8), 0},
      {"HES: CHR bit 3 from bit 6, mirroring from bit 7", hes, 0x4100, 0, 0xFA, run(56), run(80), 1},
      {"HES", hes, 0x5100, 0, 0x0B, run(8), run(24), 0},
      {"J87 swaps the two CHR bits", j87, 0x6000, 0, 0x01, run(0), run(16), 0},
      {"J87 at $7FFF", j87, 0x7FFF, 0, 0x02, run(0), run(8), 0},
      {"J87 ignores $8000", j87, 0x8000, 0xFF, 0x01, run(0), run(0), 0},
      {"Crazy Climber switches $C000", crazy_climber, 0xC000, 0xFF, 0x0E, halves(0, 6), run(0), 0},
      {"Crazy Climber: bus conflict", crazy_climber, 0x8000, 0x05, 0x07, halves(0, 5), run(0), 0},
      {"Quattro outer from bits 3-4", quattro, 0x8000, 0, 0x18, halves(12, 15), run(0), 0},
      {"Quattro outer bit 3", quattro, 0xBFFF, 0, 0x08, halves(4, 7), run(0), 0},
      {"Quattro inner", quattro, 0xC000, 0, 0x06, halves(2, 3), run(0), 0},
      {"Quattro submapper 1: bit 4 is outer bit 2", quattro_sub1, 0x8000, 0, 0x10, halves(4, 7), run(0), 0},
      {"Quattro submapper 1: bit 3 is outer bit 3", quattro_sub1, 0x8000, 0, 0x08, halves(8, 11), run(0), 0},
      {"NSF cartridge: window from the address", nsf, 0x5003, 0, 9, {0, 0, 0, 9, 0, 0, 0, 15}, run(0), 0},
      {"NSF cartridge: $5FFF is window 7", nsf, 0x5FFF, 0, 17, {0, 0, 0, 0, 0, 0, 0, 1}, run(0), 0},
      {"NSF cartridge ignores $4FFF", nsf, 0x4FFF, 0, 9, {0, 0, 0, 0, 0, 0, 0, 15}, run(0), 0},
      {"NTDEC 2722 switches $C000", ntdec, 0xE000, 0xFF, 0x0B, {8, 9, 10, 11, 6, 7, 14, 15}, run(0), 0},
      {"NTDEC 2722: $C000-$DFFF is no bank register",
       ntdec,
       0xC000,
       0xFF,
       0x03,
       {8, 9, 10, 11, 0, 1, 14, 15},
       run(0),
       0},
      {"NINA-001: $7FFD selects 32 KiB", nina001(), 0x7FFD, 0, 0x03, run(8), {0, 1, 2, 3, 0, 1, 2, 3}, 0},
      {"NINA-001: $7FFE selects CHR at $0000", nina001(), 0x7FFE, 0, 0x13, run(0), {12, 13, 14, 15, 0, 1, 2, 3}, 0},
      {"NINA-001: $7FFF selects CHR at $1000", nina001(), 0x7FFF, 0, 0x05, run(0), {0, 1, 2, 3, 20, 21, 22, 23}, 0},
      {"NINA-001 has no latch at $8000", nina001(), 0x8000, 0xFF, 0x01, run(0), {0, 1, 2, 3, 0, 1, 2, 3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    // The ROM byte is planted only for PRG-space writes, through window (address >> 12) & 7 at
    // offset address & 0xFFF. For example, $C000 lands at offset 0 of window 4.
    if (c.address >= 0x8000) cart.prg[cart.prg_off[(c.address >> 12) & 7] + (c.address & 0xFFF)] = c.rom_byte;
    cart_write(c.address, c.value);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

// Board 34 is the NINA-001 on submapper 1, or on submapper 0 with more than 8 KiB of CHR ROM;
// otherwise it is BNROM.
TEST(UnlicensedBoards, Board34PicksItsWiring) {
  struct Case {
    const char* name;
    u8 submapper;
    u8 chr_8k;
    bool nina001;
  };
  const Case cases[] = {
      {"8 KiB CHR ROM", 0, 1, false},
      {"16 KiB CHR ROM", 0, 2, true},
      {"submapper 1", 1, 1, true},
      {"submapper 2 with 16 KiB CHR ROM", 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({.mapper = 34, .submapper = c.submapper, .prg_16k = 4, .chr_8k = c.chr_8k, .prg_ram = 0x07});
    // At power-on window 0 maps page 0, so byte 0 is the ROM under $8000. Setting it to 0xFF lets
    // BNROM's bus conflict pass the written value unchanged. After the $8000 write of 1, BNROM
    // shows bank 1 (run(8)) while NINA-001 ignores it. Writing 0 then returns BNROM to bank 0
    // before the $7FFD write, which only NINA-001 hears.
    cart.prg[0] = 0xFF;
    cart_write(0x8000, 0x01);
    EXPECT_EQ(test::prg_pages(), run(c.nina001 ? 0 : 8));
    cart_write(0x8000, 0x00);
    cart_write(0x7FFD, 0x01);
    EXPECT_EQ(test::prg_pages(), run(c.nina001 ? 8 : 0));
  }
}

// NINA-001's registers at $7FFD-$7FFF also land in its 8 KiB PRG RAM, so reads return the written
// 1, 2 and 3. $7FFC is plain RAM and holds 0x44.
TEST(UnlicensedBoards, Nina001RegistersAlsoStoreInWorkRam) {
  load(nina001());
  cart_write(0x7FFD, 0x01);
  cart_write(0x7FFE, 0x02);
  cart_write(0x7FFF, 0x03);
  cart_write(0x7FFC, 0x44);
  u8 value = 0;
  for (u16 address : {u16(0x7FFC), u16(0x7FFD), u16(0x7FFE), u16(0x7FFF)}) {
    SCOPED_TRACE(address);
    ASSERT_TRUE(cart_read(address, value));
    EXPECT_EQ(value, address == 0x7FFC ? 0x44 : address - 0x7FFC);
  }
  // The $7FFD value 1 selected 32 KiB bank 1.
  EXPECT_EQ(test::prg_pages(), run(8));
}

// iNES 1.0 images take the mirroring register at $9000-$9FFF, NES 2.0 submapper 1 at
// $8000-$9FFF, NES 2.0 submapper 0 has none.
TEST(UnlicensedBoards, CamericaMirroringRegister) {
  struct Case {
    const char* name;
    bool nes2;
    u8 submapper;
    u16 address;
    u8 value;
    u8 mirroring;
  };
  const Case cases[] = {
      {"iNES $9000 upper", false, 0, 0x9000, 0x10, 3},
      {"iNES $9FFF lower", false, 0, 0x9FFF, 0x00, 2},
      {"iNES $8000 is no register", false, 0, 0x8000, 0x10, 1},
      {"iNES $A000 is no register", false, 0, 0xA000, 0x10, 1},
      {"NES 2.0 submapper 1 $8000", true, 1, 0x8000, 0x10, 3},
      {"NES 2.0 submapper 1 $9000", true, 1, 0x9000, 0x00, 2},
      {"NES 2.0 submapper 0 has none", true, 0, 0x9000, 0x10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the iNES cases, load_ines wipes the submapper set here, so only the header version tells
    // the cases apart. flags6 = 1 makes the untouched mirroring read 1.
    const BoardImage image = {
        .mapper = 71, .submapper = c.submapper, .prg_16k = 16, .chr_8k = 0, .chr_ram = kChrRam8k, .flags6 = 1};
    if (c.nes2)
      load(image);
    else
      load_ines(image);
    // A written bit 4 selects one-screen upper (3), a clear bit 4 lower (2). The PRG banks stay at
    // halves(0, 15), because the $8000-$BFFF writes are not the bank register.
    cart_write(c.address, c.value);
    EXPECT_EQ(cart.mirroring, c.mirroring);
    EXPECT_EQ(test::prg_pages(), halves(0, 15));
  }
  load_ines({.mapper = 71, .prg_16k = 16, .chr_8k = 0, .flags6 = 1});
  // 0x1B is 27, which wraps in 16 banks to 11; $C000 stays fixed at the last bank, 15.
  cart_write(0xC000, 0x1B);
  EXPECT_EQ(test::prg_pages(), halves(11, 15));
}

// The outer register at $6000-$67FF takes the address; the CHR low bits at $8000-$FFFF are heard
// only while bit 2 of the outer bank is set.
TEST(UnlicensedBoards, CaltronRegisters) {
  struct Case {
    const char* name;
    u16 outer_address;
    u8 inner_value;
    Pages prg, chr;
    u8 mirroring;
  };
  const Case cases[] = {
      {"inner enabled", 0x602D, 3, run(40), run(56), 0},
      {"inner disabled", 0x6003, 3, run(24), run(0), 1},
      {"$67FF is the outer register", 0x67FF, 1, run(56), run(104), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({.mapper = 41, .prg_16k = 16, .chr_8k = 16});
    // The outer value comes from the address, so the 0xFF data is irrelevant. For $602D, PRG bits
    // 0-2 give 32 KiB bank 5 (page 40), and bit 2 being set enables the inner register. Bit 5
    // gives mirroring 1 - 1 = 0, and bits 3-4 give 1 as the CHR high part. The inner 3 then makes
    // CHR bank 4 + 3 = 7, page 56.
    cart_write(c.outer_address, 0xFF);
    // Setting 0xFF under $8000 keeps the inner write from being cut by the bus conflict.
    cart.prg[cart.prg_off[0]] = 0xFF;
    cart_write(0x8000, c.inner_value);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
  load({.mapper = 41, .prg_16k = 16, .chr_8k = 16});
  // $6800 is past the $6000-$67FF outer window, so no bank moves.
  cart_write(0x6800, 0x07);
  EXPECT_EQ(test::prg_pages(), run(0));
  // Address bit 2 enables the inner register while the CHR high bits stay 0. The planted 0x02 then
  // ANDs the written 3 down to CHR bank 2, pages 16-23.
  cart_write(0x6004, 0);
  cart.prg[cart.prg_off[0] + 0x10] = 0x02;
  cart_write(0x8010, 0x03);  // the inner register meets a bus conflict
  EXPECT_EQ(test::chr_pages(), run(16));
}

// The address picks chip, bank, mode, mirroring and the high CHR bits; the value the low two.
TEST(UnlicensedBoards, ActiveEnterprisesAddressLatch) {
  struct Case {
    const char* name;
    u8 prg_16k;
    u16 address;
    u8 value;
    Pages prg, chr;
    u8 mirroring;
  };
  // For the first case, $A8E5 gives chip (A >> 11) & 3 = 1, page (A >> 6) & 31 = 3 and 16 KiB mode
  // from A5. That is 16 KiB bank 32 + 3 = 35 in both halves. CHR is A0-3 = 5, shifted left by 2,
  // OR the value's 2, which is 8 KiB bank 22, page 176. A13 set gives mirroring 0. On the 96-bank
  // image, chip 3 starts at bank 64.
  const Case cases[] = {
      {"chip 1, 16 KiB mode, mirroring from A13", 128, 0xA8E5, 0x02, halves(35, 35), run(176), 0},
      {"32 KiB mode ignores bank bit 0", 128, 0x8140, 0x01, halves(4, 5), run(8), 1},
      {"chip 3 of four", 128, 0x9800, 0x00, halves(96, 97), run(0), 1},
      {"1.5 MiB: chip 3 is the third 512 KiB", 96, 0x9800, 0x00, halves(64, 65), run(0), 1},
      {"1.5 MiB: chip 1", 96, 0x8840, 0x00, halves(32, 33), run(0), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({.mapper = 228, .prg_16k = c.prg_16k, .chr_8k = 32});
    cart_write(c.address, c.value);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

TEST(UnlicensedBoards, ActiveEnterprisesMissingChipIsOpenBus) {
  // Address $9000 selects chip 2, which a 1.5 MiB image lacks. Every window then reads as open
  // bus, and prg_window_read reports no data. The following $8000 write selects chip 0 again.
  load({.mapper = 228, .prg_16k = 96, .chr_8k = 32});
  cart_write(0x9000, 0x00);
  for (u32 w = 0; w < 8; ++w) EXPECT_EQ(cart.prg_off[w], kPrgOpen) << w;
  u8 value = 0x5A;
  EXPECT_FALSE(prg_window_read(0xFFFC, value));
  cart_write(0x8000, 0x00);
  EXPECT_EQ(test::prg_pages(), run(0));
}

// $6000-$7FFF shows 8 KiB bank 6, whose two 4 KiB halves are pages 12 and 13; the bytes read back
// match those page numbers. It is ROM, so the write there changes nothing. $5FFF is not the
// cartridge's, so the read fails.
TEST(UnlicensedBoards, NtdecLowWindowShowsBank6) {
  load({.mapper = 40, .prg_16k = 4, .chr_8k = 1});
  u8 value = 0;
  ASSERT_TRUE(cart_read(0x6000, value));
  EXPECT_EQ(value, 12);
  ASSERT_TRUE(cart_read(0x7FFF, value));
  EXPECT_EQ(value, 13);
  cart_write(0x6000, 0x55);  // ROM: nothing stores
  ASSERT_TRUE(cart_read(0x6000, value));
  EXPECT_EQ(value, 12);
  EXPECT_FALSE(cart_read(0x5FFF, value));
}

// The counter starts with the cycle after the one following the enabling write, raises the IRQ
// on its 4096th count and then stands still until $8000-$9FFF is written.
TEST(UnlicensedBoards, NtdecIrqCountsCpuCycles) {
  load({.mapper = 40, .prg_16k = 4, .chr_8k = 1});
  ASSERT_TRUE(cart.cpu_clock);
  // Each step stands for one CPU cycle: the clock advances, then the board's per-cycle hook runs.
  auto clock = [](u32 cycles) {
    for (u32 i = 0; i < cycles; ++i) {
      ++hw.cycles;
      cart_cpu_cycle();
    }
  };
  hw.cycles = 1000;
  clock(50);
  EXPECT_EQ(cart.regs.irq_counter16, 0);  // off until enabled
  // Any $A000 write enables the counter. The cycle after the write does not count, so 4096 cycles
  // leave it at 4095 with the IRQ still low.
  cart_write(0xA000, 0);
  clock(4096);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cart.regs.irq_counter16, 4095);
  clock(1);
  EXPECT_TRUE(cart_irq());
  clock(5000);
  EXPECT_EQ(cart.regs.irq_counter16, 4096);
  EXPECT_TRUE(cart_irq());
  cart_write(0xA000, 0);  // enabling again does not restart it
  clock(10);
  EXPECT_EQ(cart.regs.irq_counter16, 4096);
  // A write in $8000-$9FFF clears the IRQ, zeroes the counter and disables it, so the later 5000
  // cycles leave it at 0.
  cart_write(0x9FFF, 0);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cart.regs.irq_counter16, 0);
  clock(5000);
  EXPECT_EQ(cart.regs.irq_counter16, 0);
  EXPECT_FALSE(cart_irq());
}

// On the console: the IRQ line rises 4097 bus cycles after the enabling write, and the CPU
// takes it.
TEST(UnlicensedBoards, NtdecIrqOnTheBus) {
  std::vector<u8> image = test::board_image({.mapper = 40, .prg_16k = 4, .chr_8k = 1});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  set_region(kNtsc);
  power_on(0);
  // Requesting and then cancelling the reset leaves the CPU running the planted code at $0300
  // instead of the cartridge's reset vector.
  request_reset();
  cpu.reset_pending = cpu.reset_due = 0;
  // STA $A000; CLI; JMP $0304. The IRQ vector in bank 7 reads $0F0F, in RAM.
  const u8 code[] = {0x8D, 0x00, 0xA0, 0x58, 0x4C, 0x04, 0x03};
  std::memcpy(hw.ram + 0x300, code, sizeof code);
  cpu.pc = 0x0300;
  cpu.s = 0xFD;
  cpu.i = 1;
  // These are static so the captureless observer lambda can reach them, and they are zeroed on
  // every run.
  static u64 write_seen, irq_seen, bus_cycles;
  write_seen = irq_seen = bus_cycles = 0;
  set_bus_cycle_observer([](const BusCycleRecord& r) {
    ++bus_cycles;
    // Access 2 at $A000 is the STA's write cycle. The first bus cycle after it with irq_out high
    // is recorded once.
    if (r.access == 2 && r.address == 0xA000) write_seen = bus_cycles;
    if (write_seen && !irq_seen && cart.regs.irq_out) irq_seen = bus_cycles;
  });
  // The loop stops when the CPU reaches the handler at $0F0F, or after 3000 instructions.
  for (int i = 0; i < 3000 && cpu.pc != 0x0F0F; ++i) execute_instruction();
  set_bus_cycle_observer(nullptr);
  EXPECT_EQ(cpu.pc, 0x0F0F);
  ASSERT_NE(write_seen, 0u);
  EXPECT_EQ(irq_seen - write_seen, 4097u);
}

// On submapper 0 the pattern fetches return 0x35 and 0x81 instead of CHR data until three PPU data
// reads have been counted. After that the CHR bytes, 4 and 3, appear. The count saturates at 255,
// and board_reset starts the protection over.
TEST(UnlicensedBoards, CnromProtectionOnSubmapper0) {
  load({.mapper = 185, .prg_16k = 2, .chr_8k = 1});
  for (int read = 0; read < 3; ++read) {
    SCOPED_TRACE(read);
    EXPECT_EQ(cart_pattern_fetch(0x1234), 0x35);
    EXPECT_EQ(cart_pattern_fetch(0x0C80), 0x81);
    cart_ppu_data_read();
  }
  EXPECT_EQ(cart_pattern_fetch(0x1234), 4);
  EXPECT_EQ(cart_pattern_fetch(0x0C80), 3);
  for (int read = 0; read < 300; ++read) cart_ppu_data_read();
  EXPECT_EQ(cart.regs.ppu_data_reads, 255);  // held, not wrapped back below three
  EXPECT_EQ(cart_pattern_fetch(0x1234), 4);
  board_reset();
  EXPECT_EQ(cart_pattern_fetch(0x1234), 0x35);
}

// On submappers 4 to 7, CHR is enabled when the low two bits of the latched value equal the
// submapper minus 4. For example, submapper 6 writing 2 against ROM 0x01 latches 0 and stays
// disabled.
TEST(UnlicensedBoards, CnromProtectionOnSubmappers4To7) {
  struct Case {
    u8 submapper;
    u8 rom_byte;
    u8 value;
    bool enabled;
  };
  const Case cases[] = {
      {4, 0xFF, 0x00, true}, {4, 0xFF, 0x01, false}, {5, 0xFF, 0x01, true},
      {5, 0xFF, 0x05, true}, {6, 0xFF, 0x02, true},  {6, 0x01, 0x02, false},  // the bus conflict clears bit 1
      {7, 0xFF, 0x03, true}, {7, 0xFF, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "submapper " << int(c.submapper) << " value " << int(c.value));
    load({.mapper = 185, .submapper = c.submapper, .prg_16k = 2, .chr_8k = 1});
    for (int read = 0; read < 5; ++read) cart_ppu_data_read();  // no effect on these submappers
    // The 16 KiB image mirrors through $8000-$BFFF, so byte 0x123 is the ROM under $8123.
    cart.prg[0x123] = c.rom_byte;
    cart_write(0x8123, c.value);
    EXPECT_EQ(cart_pattern_fetch(0x1234), c.enabled ? 4 : 0x35);
  }
}

// Every board gets the same two PPU data reads, $A000 and $E000 writes, and a counter forced to
// 1234, whether or not it listens. board_reset scrambles the state before the image is loaded
// back, so each check shows a restore.
TEST(UnlicensedBoards, StateImageKeepsCountersAndWindows) {
  struct Case {
    const char* name;
    BoardImage image;
  };
  const Case cases[] = {
      {"CNROM protection", {.mapper = 185, .prg_16k = 2, .chr_8k = 1}},
      {"NTDEC 2722", {.mapper = 40, .prg_16k = 4, .chr_8k = 1}},
      {"Active Enterprises", {.mapper = 228, .prg_16k = 32, .chr_8k = 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    cart_ppu_data_read();
    cart_ppu_data_read();
    cart_write(0xA000, 0);
    cart_write(0xE000, 3);
    cart.regs.irq_counter16 = 1234;
    const BoardRegisters registers = cart.regs;
    const Pages prg = test::prg_pages(), chr = test::chr_pages();
    const u8 mirroring = cart.mirroring;
    std::vector<u8> image(kCartImageSize);
    store_cart_image(image.data());
    board_reset();
    load_cart_image(image.data());
    EXPECT_EQ(cart.regs.ppu_data_reads, registers.ppu_data_reads);
    EXPECT_EQ(cart.regs.irq_counter16, registers.irq_counter16);
    EXPECT_EQ(cart.regs.irq_enable, registers.irq_enable);
    EXPECT_EQ(cart.regs.last_write_cycle, registers.last_write_cycle);
    EXPECT_EQ(cart.regs.reg[1], registers.reg[1]);
    EXPECT_EQ(test::prg_pages(), prg);
    EXPECT_EQ(test::chr_pages(), chr);
    EXPECT_EQ(cart.mirroring, mirroring);
  }
}

// Board 28 on a 1 MiB image: the 16 KiB bank of each half from the mode, the outer size, the outer
// and the inner bank; the console's reset leaves every register as it was.
TEST(Action53, PrgBanksFromModeSizeOuterAndInner) {
  struct Case {
    const char* name;
    u8 mode, outer, inner;
    u32 low_16k, high_16k;
  };
  const Case cases[] = {
      {"UNROM, 128 KiB outer", 0x2C, 0x07, 0x05, 13, 15},
      {"32 KiB, 64 KiB outer", 0x10, 0x03, 0x00, 4, 5},
      {"32 KiB, 32 KiB outer: inner ignored", 0x00, 0x05, 0x0F, 10, 11},
      {"#180, 256 KiB outer", 0x38, 0x08, 0x03, 16, 19},
      {"outer past the image wraps", 0x00, 0xFF, 0x00, 62, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is 64 x 16 KiB, 1 MiB, with 32 KiB CHR RAM.
    load({.mapper = 28, .prg_16k = 64, .chr_8k = 0, .chr_ram = 0x09});
    // Each register is chosen by its number at $5000 and then written at $8000. The pair deduces
    // int, hence the u8 cast. Outer 0xFF is 32 KiB bank 255, 16 KiB banks 510 and 511, which wrap
    // in 64 banks to 62 and 63.
    for (const auto& [reg, value] : {std::pair{0x80, c.mode}, {0x81, c.outer}, {0x01, c.inner}}) {
      cart_write(0x5000, u8(reg));
      cart_write(0x8000, value);
    }
    EXPECT_EQ(test::prg_pages(), test::halves(c.low_16k, c.high_16k));
    // The console's reset button keeps every register, so the same banks must still be mapped.
    press_reset_button();
    EXPECT_EQ(test::prg_pages(), test::halves(c.low_16k, c.high_16k));
  }
}

// Board 111: the register's two windows set the 32 KiB PRG bank, and a read there latches whatever
// the data bus holds, as the register has no output enable.
TEST(Gtrom, RegisterWindowsAndTheReadLatch) {
  load({.mapper = 111, .prg_16k = 32, .chr_8k = 0, .chr_ram = 0x09});
  struct Step {
    u16 address;
    u8 value;
    bool read;
    u32 prg_32k;
  };
  // Writes at $5000 and $7FFF take the low bits as the 32 KiB bank; $6000 and $4FFF change
  // nothing. The reads return false because nothing drives the bus, but they latch the bus value:
  // 0x52 gives bank 2 and 0x71 bank 1.
  const Step steps[] = {
      {0x5000, 0x03, false, 3},  {0x6000, 0x05, false, 3}, {0x7FFF, 0x0F, false, 15},
      {0x4FFF, 0x01, false, 15}, {0x5ABC, 0x52, true, 2},  {0x7000, 0x71, true, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << std::hex << s.address);
    if (s.read) {
      u8 bus = s.value;
      EXPECT_FALSE(cart_read(s.address, bus));
    } else {
      cart_write(s.address, s.value);
    }
    // A 32 KiB bank n is 16 KiB banks 2n and 2n + 1.
    EXPECT_EQ(test::prg_pages(), test::halves(s.prg_32k * 2, s.prg_32k * 2 + 1));
  }
}

// UNROM 512 keeps its nametables in CHR RAM only on the four-screen wiring; the other layouts are the
// console's nametable RAM, so the PPU may run behind the clock over a plain fetch map.
TEST(Unrom512, OnlyFourScreensTakeTheNametableAccesses) {
  struct Case {
    const char* name;
    u8 flags6;
    bool plain;
    u16 page_at_2400;  // with register bit 7 set
  };
  // flags6 bits 0 and 3 pick the layout: 0 horizontal, 1 vertical, 8 one screen, 9 four screens.
  // With register bit 7 set, $2400 reads page 0x400 on the vertical and one-screen layouts and
  // stays 0 on horizontal.
  const Case cases[] = {
      {"horizontal", 0, true, 0},
      {"vertical", 1, true, 0x400},
      {"one screen", 8, true, 0x400},
      {"four screens", 9, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load({.mapper = 30, .submapper = 1, .prg_16k = 8, .chr_8k = 0, .chr_ram = 0x09, .flags6 = c.flags6});
    PpuFetchMap map{};
    EXPECT_EQ(plain_ppu_fetch_map(map), c.plain);
    EXPECT_EQ(board_hides_ppu_timing(), c.plain);
    if (!c.plain) continue;
    cart_write(0x8000, 0x80);
    ASSERT_TRUE(plain_ppu_fetch_map(map));
    EXPECT_EQ(map.nametable_page[1], c.page_at_2400);
  }
}

// A flash PRG page that no longer holds the image's bytes runs interpreted, as native code was made
// from those bytes; so does every window while the chip shows its ID. Pages programmed back to the
// image's bytes are native again.
TEST(FlashPrg, NativeCodeOnlyWhereThePrgIsTheImage) {
  load({.mapper = 111, .prg_16k = 8, .chr_8k = 0, .chr_ram = 0x09, .flags6 = 2});
  // The three writes are the flash unlock sequence followed by a command byte. 0xA0 programs one
  // byte, 0x90 shows the ID, 0xF0 leaves ID mode, and 0x80 starts an erase.
  const auto command = [](u8 value) {
    cart_write(0xD555, 0xAA);
    cart_write(0xAAAA, 0x55);
    cart_write(0xD555, value);
  };
  ASSERT_TRUE(native_prg_mapping_valid(0x8000));
  command(0xA0);
  // Only the 4 KiB page holding $9234 changes, so its neighbours at $8FFF and $A000 stay native.
  cart_write(0x9234, 0x00);  // page 1 of bank 0
  EXPECT_EQ(cart_peek(0x9234), 0x00);
  EXPECT_TRUE(native_prg_mapping_valid(0x8FFF));
  EXPECT_FALSE(native_prg_mapping_valid(0x9000));
  EXPECT_TRUE(native_prg_mapping_valid(0xA000));

  command(0x90);
  for (const u16 address : {0x8000, 0xFFFF}) EXPECT_FALSE(native_prg_mapping_valid(address)) << address;
  // In ID mode the chip answers with its ID bytes instead of PRG. The 0xF0 write returns the image
  // byte 0x04 and native code.
  EXPECT_EQ(cart_peek(0xC000), 0xBF);
  EXPECT_EQ(cart_peek(0xC001), 0xB5);
  cart_write(0x8000, 0xF0);
  EXPECT_EQ(cart_peek(0xC000), 0x04);
  EXPECT_TRUE(native_prg_mapping_valid(0xC000));

  // Erased, then programmed with the image's bytes again (page 1 holds 1s).
  command(0x80);
  cart_write(0xD555, 0xAA);
  cart_write(0xAAAA, 0x55);
  // 0x30 after the second unlock erases the 4 KiB page at $9000 to 0xFF, so it no longer matches
  // the image.
  cart_write(0x9000, 0x30);
  EXPECT_EQ(cart_peek(0x9234), 0xFF);
  EXPECT_FALSE(native_prg_mapping_valid(0x9000));
  // Each byte needs its own program command. Only once every byte of the page is back to the
  // image's 1s does the page run native again.
  for (u32 address = 0x9000; address < 0xA000; ++address) {
    command(0xA0);
    cart_write(u16(address), 0x01);
  }
  EXPECT_TRUE(native_prg_mapping_valid(0x9000));
}

}  // namespace
}  // namespace tw
