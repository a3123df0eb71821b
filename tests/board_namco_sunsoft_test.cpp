// Namco 108/109/118, 163, 175/340 and the Sunsoft boards: bank windows, mirroring, nametables
// from CHR ROM, work RAM control, the IRQ counters, the FME-7 state text and the save-state image
// of the two register blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "tests/board_test_image.h"
#include "tests/test_support.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;
using test::load;

// Bytes of work RAM or a board port at $4020-$7FFF; -1 when nothing drives the bus.
int cpu_read(u16 address) {
  // cart_read reports whether anything drove the bus, and that flag, not the byte, picks between
  // the value and -1. The cases below compare against -1 for undriven reads and against 0x00 for
  // work RAM that was never written.
  u8 value = 0;
  return cart_read(address, value) ? value : -1;
}

// Calls the board's per-CPU-cycle hook n times without advancing hw.cycles, so only counters that
// step on each call move.
void run_cycles(u32 n) {
  for (u32 i = 0; i < n; ++i) cart_cpu_cycle();
}

// --- Namco 108 family and 109 -----------------------------------------------------------------

void namco108_registers(const u8 (&values)[8]) {
  // Each register takes an index write at $8000 and then a value write at $8001. After the loop
  // the bank select is left at 7.
  for (u8 i = 0; i < 8; ++i) {
    cart_write(0x8000, i);
    cart_write(0x8001, values[i]);
  }
}

// No work RAM. 128 KiB of PRG and 128 KiB of CHR ROM, which the page lists show as 4 KiB PRG pages
// 0-31 and 1 KiB CHR pages 0-127.
BoardImage namco108(u16 mapper, u8 submapper = 0) {
  return {.mapper = mapper, .submapper = submapper, .prg_16k = 8, .chr_8k = 16};
}

// Registers 6 and 7 pick 8 KiB PRG banks (0x15 keeps 5, giving pages 10-11). Registers 0-1 pick 2
// KiB CHR banks with bit 0 dropped (0x11 gives 16-17). Submapper 1 of 206 keeps PRG fixed at 0-7.
// Boards 88 and 154 put the 1 KiB windows 64 pages up (3 gives 67). Board 76 makes registers 2-5
// four 2 KiB windows (3 gives 6-7).
TEST(Namco108, WindowsPerWiring) {
  struct Case {
    u16 mapper;
    u8 submapper;
    Pages power_on_prg, power_on_chr, prg, chr;
  };
  // Registers 0x11, 0x21, 3, 4, 5, 6, 0x15, 0x17: the PRG registers keep 4 bits (109: 6, used as 4).
  const Case cases[] = {
      {206,
       0,
       {0, 1, 0, 1, 28, 29, 30, 31},
       {0, 1, 0, 1, 1, 0, 0, 0},
       {10, 11, 14, 15, 28, 29, 30, 31},
       {16, 17, 32, 33, 3, 4, 5, 6}},
      {206,
       1,
       {0, 1, 2, 3, 4, 5, 6, 7},
       {0, 1, 0, 1, 1, 0, 0, 0},
       {0, 1, 2, 3, 4, 5, 6, 7},
       {16, 17, 32, 33, 3, 4, 5, 6}},
      {88,
       0,
       {0, 1, 0, 1, 28, 29, 30, 31},
       {0, 1, 0, 1, 65, 64, 64, 64},
       {10, 11, 14, 15, 28, 29, 30, 31},
       {16, 17, 32, 33, 67, 68, 69, 70}},
      {154,
       0,
       {0, 1, 0, 1, 28, 29, 30, 31},
       {0, 1, 0, 1, 65, 64, 64, 64},
       {10, 11, 14, 15, 28, 29, 30, 31},
       {16, 17, 32, 33, 67, 68, 69, 70}},
      {95,
       0,
       {0, 1, 0, 1, 28, 29, 30, 31},
       {0, 1, 0, 1, 1, 0, 0, 0},
       {10, 11, 14, 15, 28, 29, 30, 31},
       {16, 17, 32, 33, 3, 4, 5, 6}},
      {76,
       0,
       {0, 1, 0, 1, 28, 29, 30, 31},
       {0, 1, 0, 1, 0, 1, 0, 1},
       {10, 11, 14, 15, 28, 29, 30, 31},
       {6, 7, 8, 9, 10, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "board " << c.mapper << "." << int(c.submapper));
    load(namco108(c.mapper, c.submapper));
    EXPECT_EQ(test::prg_pages(), c.power_on_prg);
    EXPECT_EQ(test::chr_pages(), c.power_on_chr);
    // These are the same values the MMC3 tests use, so the expected pages line up with theirs
    // wherever the wiring agrees.
    namco108_registers({0x11, 0x21, 3, 4, 5, 6, 0x15, 0x17});
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
  }
}

TEST(Namco108, NoPrgModeNoChrInversionNoOtherRegisters) {
  load(namco108(206));
  // 0xC6 leaves bank_select at 6 and register 6 takes 5 (pages 10-11). Windows 2-3 stay at
  // power-on banks 0-1, so bit 6 swaps nothing and bit 7 inverts no CHR.
  cart_write(0x9FFE, 0xC6);  // select bits 6 and 7 mean nothing here
  cart_write(0x9FFF, 5);
  EXPECT_EQ(cart.regs.bank_select, 6);
  EXPECT_EQ(test::prg_pages(), (Pages{10, 11, 0, 1, 28, 29, 30, 31}));
  EXPECT_EQ(test::chr_pages(), (Pages{0, 1, 0, 1, 1, 0, 0, 0}));
  const u8 mirroring = cart.mirroring;
  // The MMC3 mirroring and IRQ addresses are written here, and the checks below expect none of
  // them to take effect.
  cart_write(0xA000, 1);
  cart_write(0xC001, 0);
  cart_write(0xE001, 0);
  EXPECT_EQ(cart.mirroring, mirroring);
  EXPECT_EQ(cart.regs.irq_enable, 0);
  EXPECT_EQ(cart.regs.irq_reload, 0);
}

TEST(Namco108, Board154MirroringFollowsEveryWrite) {
  load(namco108(154));
  // Power-on mirroring is 2. Bit 6 of any write at $8000-$FFFF picks 3 when set and 2 when clear,
  // whatever register the address holds.
  EXPECT_EQ(cart.mirroring, 2);
  cart_write(0x8000, 0x40);
  EXPECT_EQ(cart.mirroring, 3);
  cart_write(0xE000, 0x00);  // no register there, but the mirroring bit still latches
  EXPECT_EQ(cart.mirroring, 2);
  cart_write(0xC001, 0x47);
  EXPECT_EQ(cart.mirroring, 3);
}

TEST(Namco108, Board95NametablesFromChrBit5) {
  load(namco108(95));
  // Bit 5 of register 0 places $2000 and $2400 in nametable RAM page 1 (0x405). Register 1, with
  // bit 5 clear, places $2800 and $2C00 in page 0 (0x005).
  namco108_registers({0x20, 0x00, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(nametable_address(0x2005), 0x405);
  EXPECT_EQ(nametable_address(0x2405), 0x405);
  EXPECT_EQ(nametable_address(0x2805), 0x005);
  EXPECT_EQ(nametable_address(0x2C05), 0x005);
  // With the bits swapped, the pairs swap pages; $3C05 mirrors $2C05.
  namco108_registers({0x00, 0x20, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(nametable_address(0x2405), 0x005);
  EXPECT_EQ(nametable_address(0x2C05), 0x405);
  EXPECT_EQ(nametable_address(0x3C05), 0x405);
}

// --- Namco 163, 175, 340 -----------------------------------------------------------------------

BoardImage namco163(u8 submapper = 0, u8 prg_ram = 0x07, u8 flags6 = 0) {
  // 128 KiB PRG and CHR; prg_ram 0x07 gives 8 KiB of work RAM, and flags6 carries the header's
  // battery and mirroring bits.
  return {.mapper = 19, .submapper = submapper, .prg_16k = 8, .chr_8k = 16, .prg_ram = prg_ram, .flags6 = flags6};
}

TEST(Namco163, PrgRegistersAtE000E800F000) {
  // Board 19 and board 210 submapper 2 share the PRG registers. At power-on three 8 KiB windows
  // hold bank 0 and the last holds 30-31. 0x45 keeps 5 (pages 10-11), and $F7FF still reaches the
  // third register (7 gives 14-15).
  for (const u16 mapper : {19, 210}) {
    SCOPED_TRACE(mapper);
    load({.mapper = mapper, .submapper = u8(mapper == 210 ? 2 : 0), .prg_16k = 8, .chr_8k = 16});
    EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 0, 1, 0, 1, 30, 31}));
    cart_write(0xE000, 0x45);  // bit 6 (163: sound off; 340: mirroring) is no bank bit
    cart_write(0xE800, 0x06);
    cart_write(0xF7FF, 0x07);
    cart_write(0xF800, 0x0F);  // the sound address / write protect, not a PRG register
    EXPECT_EQ(test::prg_pages(), (Pages{10, 11, 12, 13, 14, 15, 30, 31}));
  }
}

TEST(Namco163, ChrWindowsAndNametableRamInPatternSpace) {
  load(namco163());
  // Window w has its register at $8000 + w * $800. The value 0x10 + w maps CHR page 16 + w, so no
  // window maps nametable RAM yet.
  for (u16 w = 0; w < 8; ++w) cart_write(u16(0x8000 + w * 0x800), u8(w + 0x10));
  EXPECT_EQ(test::chr_pages(), (Pages{16, 17, 18, 19, 20, 21, 22, 23}));
  EXPECT_EQ(cart.chr_ciram, 0);

  // Values 0xE0 and up map nametable RAM page (value & 1) into that window. chr_ciram holds one
  // bit per window, here windows 1, 3 and 4. For example $0412 in window 1 indexes 0x412. Window 0
  // still maps ROM (-1), and a RAM window becomes writable.
  cart_write(0x8800, 0xE1);  // window 1: nametable RAM page 1
  cart_write(0x9800, 0xE0);  // window 3: page 0
  cart_write(0xA000, 0xFF);  // window 4: page 1
  EXPECT_EQ(cart.chr_ciram, 0b0001'1010);
  EXPECT_EQ(ciram_pattern_index(0x0412), 0x412);
  EXPECT_EQ(ciram_pattern_index(0x0C12), 0x012);
  EXPECT_EQ(ciram_pattern_index(0x1012), 0x412);
  EXPECT_EQ(ciram_pattern_index(0x0012), -1);
  EXPECT_TRUE(cart.chr_writable[1]);

  // $E800 bit 6 drops the RAM mapping of windows 0-3 and bit 7 that of windows 4-7. A window that
  // drops it reads its register as a CHR page instead (0xE1 % 128 = 97, 0xFF % 128 = 127).
  cart_write(0xE800, 0x40);  // the low half keeps CHR memory
  EXPECT_EQ(cart.chr_ciram, 0b0001'0000);
  EXPECT_EQ(test::chr_pages()[1], 0xE1u % 128);
  cart_write(0xE800, 0x80);  // the high half keeps CHR memory
  EXPECT_EQ(cart.chr_ciram, 0b0000'1010);
  EXPECT_EQ(test::chr_pages()[4], 0xFFu % 128);
}

TEST(Namco163, NametablesFromRamOrChrRom) {
  // 32 KiB of CHR gives 32 one-KiB pages. $C000-$D800 pick the four nametables. 0xE0 and 0xE1
  // leave them in the PPU's own RAM, so the hooks return false.
  load({.mapper = 19, .prg_16k = 8, .chr_8k = 4});  // 32 pages: register values wrap
  cart_write(0xC000, 0xE0);
  cart_write(0xC800, 0xE1);
  cart_write(0xD000, 0x25);
  cart_write(0xD800, 0x03);
  EXPECT_EQ(nametable_address(0x2010), 0x010);
  EXPECT_EQ(nametable_address(0x2410), 0x410);
  u8 value = 0;
  EXPECT_FALSE(cart_nametable_read(0x2010, 0, value));
  EXPECT_FALSE(cart_nametable_write(0x2410, 0x77));
  // 0x25 maps CHR ROM page 0x25 % 32 = 5. The bytes of the test image give their page number, so
  // the read returns 5.
  ASSERT_TRUE(cart_nametable_read(0x2810, 0, value));
  EXPECT_EQ(value, 0x25 % 32);
  ASSERT_TRUE(cart_nametable_read(0x3C10, 0, value));
  EXPECT_EQ(value, 3);
  // The write is claimed so the PPU does not store it, but ROM is unchanged and still reads 3.
  EXPECT_TRUE(cart_nametable_write(0x2C10, 0x77));  // taken and dropped
  ASSERT_TRUE(cart_nametable_read(0x2C10, 0, value));
  EXPECT_EQ(value, 3);
}

TEST(Namco163, WorkRamWriteProtect) {
  struct Case {
    u8 protect;
    bool writable[4];  // $6000, $6800, $7000, $7800
  };
  // The upper nibble of $F800 must be exactly 4 for any write; 0x00, 0x50 and 0xC0 lock all four
  // quarters. Bits 0-3 then each lock one 2 KiB quarter: 0x41 locks $6000, 0x4A locks $6800 and
  // $7800, and 0x4F locks all.
  const Case cases[] = {
      {0x00, {false, false, false, false}}, {0x40, {true, true, true, true}},     {0x41, {false, true, true, true}},
      {0x4A, {true, false, true, false}},   {0x4F, {false, false, false, false}}, {0x50, {false, false, false, false}},
      {0xC0, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.protect));
    load(namco163());
    cart_write(0xF800, c.protect);
    for (u16 q = 0; q < 4; ++q) {
      const u16 address = u16(0x6000 + q * 0x800);
      cart_write(address, 0x5A);
      EXPECT_EQ(cpu_read(address), c.writable[q] ? 0x5A : 0x00) << std::hex << address;
    }
  }
}

TEST(Namco163, SoundRamPortAutoIncrementStopsAt7F) {
  load(namco163());
  // $F800 bit 7 turns on auto-increment and bits 0-6 are the address. The data port answers
  // anywhere in $4800-$4FFF.
  cart_write(0xF800, 0x80 | 0x7E);
  cart_write(0x4800, 0x11);
  // 0x11 lands at 0x7E and the address moves to 0x7F. There it stops rather than wrapping, so 0x22
  // and then 0x33 both go to 0x7F.
  cart_write(0x4FFF, 0x22);
  cart_write(0x4800, 0x33);  // stays at 0x7F
  EXPECT_EQ(cart.regs.namco163.sound_address, 0x7F);
  EXPECT_EQ(cart.internal_ram[0x7E], 0x11);
  EXPECT_EQ(cart.internal_ram[0x7F], 0x33);
  // Without bit 7, repeated reads stay on 0x7E. With it, reads step 0x7E, 0x7F, 0x7F.
  cart_write(0xF800, 0x7E);  // without auto-increment
  EXPECT_EQ(cpu_read(0x4800), 0x11);
  EXPECT_EQ(cpu_read(0x4800), 0x11);
  cart_write(0xF800, 0x80 | 0x7E);
  EXPECT_EQ(cpu_read(0x4800), 0x11);
  EXPECT_EQ(cpu_read(0x4800), 0x33);
  EXPECT_EQ(cpu_read(0x4800), 0x33);
}

TEST(Namco163, IrqCountsUpTo7FFF) {
  load(namco163());
  // $5000 holds the low byte and $5800 the high seven bits plus an enable in bit 7. This writes
  // 0x7FFC with counting off.
  cart_write(0x5000, 0xFC);
  cart_write(0x5800, 0x7F);  // enable bit clear: no counting
  run_cycles(10);
  EXPECT_EQ(cpu_read(0x5000), 0xFC);
  // Enabled, 0x7FFC counts FD, FE, FF, and IRQ rises on the third cycle. The counter then holds at
  // 0x7FFF, so both ports still read 0xFF.
  cart_write(0x5800, 0xFF);
  run_cycles(2);
  EXPECT_FALSE(cart_irq());
  run_cycles(1);
  EXPECT_TRUE(cart_irq());
  run_cycles(5);  // holds at 0x7FFF
  EXPECT_EQ(cpu_read(0x5000), 0xFF);
  EXPECT_EQ(cpu_read(0x5800), 0xFF);
  cart_write(0x5000, 0x00);  // acknowledges
  EXPECT_FALSE(cart_irq());
  // irq_out is forced high directly, which shows that a write at $5800 drops the line as well as
  // one at $5000.
  cart.regs.irq_out = 1;
  cart_write(0x5800, 0x80);
  EXPECT_FALSE(cart_irq());
}

TEST(Namco163, SoundRamSurvivesResetWhenTheBatterySaveHoldsIt) {
  struct Case {
    u8 submapper, prg_ram, flags6;
    bool survives;
  };
  // With no battery (0x07, flags6 0) sound RAM is cleared. With a battery-backed size in the upper
  // nibble plus flags6 bit 1, it survives, and submapper 1 keeps it with no RAM declared.
  // channel_cursor resets to 7 in every case.
  const Case cases[] = {{0, 0x07, 0x00, false}, {0, 0x70, 0x02, true}, {1, 0x00, 0x00, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.submapper));
    load(namco163(c.submapper, c.prg_ram, c.flags6));
    // Address 0x10 without auto-increment, then one byte through the data port.
    cart_write(0xF800, 0x10);
    cart_write(0x4800, 0xA5);
    board_reset();
    EXPECT_EQ(cart.internal_ram[0x10], c.survives ? 0xA5 : 0x00);
    EXPECT_EQ(cart.regs.namco163.channel_cursor, 7);
  }
}

TEST(Namco175, RamEnableAndHeaderMirroring) {
  // Board 210 submapper 1 with the header mirroring bit set. Work RAM starts disabled, so the
  // first read is undriven and the 0x12 write before enabling is lost (the read gives 0x00).
  load({.mapper = 210, .submapper = 1, .prg_16k = 8, .chr_8k = 16, .prg_ram = 0x07, .flags6 = 1});
  EXPECT_EQ(cpu_read(0x6000), -1);
  cart_write(0x6000, 0x12);
  cart_write(0xC000, 0x01);
  EXPECT_EQ(cpu_read(0x6000), 0x00);
  cart_write(0x7FFF, 0x34);
  EXPECT_EQ(cpu_read(0x7FFF), 0x34);
  // The enable decodes $C000-$C7FF only: $C800 leaves RAM on, and $C7FF with bit 0 clear turns it
  // off.
  cart_write(0xC800, 0x00);  // outside the enable register
  EXPECT_EQ(cpu_read(0x7FFF), 0x34);
  cart_write(0xC7FF, 0x00);
  EXPECT_EQ(cpu_read(0x7FFF), -1);
  // Here $E000 does not set mirroring, which stays 1 from the header, and 0xE0 in a CHR register
  // stays a ROM page (0xE0 % 128).
  cart_write(0xE000, 0xC0);
  EXPECT_EQ(cart.mirroring, 1);
  cart_write(0x8000, 0xE0);  // no nametable RAM in pattern space
  EXPECT_EQ(cart.chr_ciram, 0);
  EXPECT_EQ(test::chr_pages()[0], 0xE0u % 128);
}

TEST(Namco340, MirroringFromE000) {
  load({.mapper = 210, .submapper = 2, .prg_16k = 8, .chr_8k = 16});
  // $E000 bits 6-7 pick mirroring: 0 gives 2, 1 gives 1, 2 gives 3, and 3 gives 0. The low bits 3
  // are a PRG bank and leave mirroring alone.
  const u8 expected[4] = {2, 1, 3, 0};
  for (u8 bits = 0; bits < 4; ++bits) {
    cart_write(0xE000, u8(bits << 6 | 3));
    EXPECT_EQ(cart.mirroring, expected[bits]) << int(bits);
  }
  cart_write(0xE800, 0x00);  // only $E000 holds the mirroring bits
  EXPECT_EQ(cart.mirroring, 0);
}

// --- Sunsoft-1 and -2 ---------------------------------------------------------------------------

TEST(Sunsoft1, ChrBanksFromTheRegisterAt6000) {
  // 32 KiB PRG fixed at pages 0-7 and 32 CHR pages. At power-on the low 4 KiB holds bank 0 and the
  // high holds bank 4.
  load({.mapper = 184, .prg_16k = 2, .chr_8k = 4});
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(test::chr_pages(), (Pages{0, 1, 2, 3, 16, 17, 18, 19}));
  // Bits 0-2 pick the low 4 KiB bank and bits 4-5 add to 4 for the high one. 0x25 gives banks 5
  // and 6 (pages 20-23 and 24-27), and 0x3F gives 7 and 7.
  cart_write(0x6000, 0x25);
  EXPECT_EQ(test::chr_pages(), (Pages{20, 21, 22, 23, 24, 25, 26, 27}));
  cart_write(0x7FFF, 0x3F);  // the low bank keeps 3 bits, the high one 2
  EXPECT_EQ(test::chr_pages(), (Pages{28, 29, 30, 31, 28, 29, 30, 31}));
  // $8000 is no register on this board.
  cart_write(0x8000, 0x00);
  EXPECT_EQ(test::chr_pages()[0], 28u);
}

// The ROM byte at the written address ANDs with the value: these images hold 0xFF at $FFF0.
std::vector<u8> with_ff_at_fff0(BoardImage b) {
  // The 16-byte header comes first and the last PRG bank sits at the top of CPU space. Offset 16 +
  // PRG size - 16 is therefore the ROM byte at $FFF0.
  std::vector<u8> image = test::board_image(b);
  image[16 + size_t(b.prg_16k) * 16 * 1024 - 16] = 0xFF;
  return image;
}

TEST(Sunsoft2, Board89LatchWithBusConflicts) {
  const BoardImage b{.mapper = 89, .prg_16k = 8, .chr_8k = 16};
  const std::vector<u8> image = with_ff_at_fff0(b);
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 28, 29, 30, 31}));
  struct Case {
    u16 address;
    u8 value;
    u32 prg_page, chr_page;
    u8 mirroring;
  };
  // The written value is ANDed with the ROM byte. Bits 4-6 pick the 16 KiB PRG bank (0xA9 gives 2,
  // page 8), and CHR 9 as an 8 KiB bank is page 72. Bit 3 gives mirroring 3 when set and 2 when
  // clear. At $F000, 0xFF & 0x1F gives bank 1 (page 4) and CHR 7 (page 56).
  const Case cases[] = {
      {0xFFF0, 0xA9, 8, 72, 3},  // CHR (v & 7) | ((v >> 4) & 8) = 9
      {0xFFF0, 0x32, 12, 16, 2},
      {0xF000, 0xFF, 4, 56, 3},  // the ROM there holds 0x1F
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.value));
    cart_write(c.address, c.value);
    EXPECT_EQ(test::prg_pages()[0], c.prg_page);
    // The upper 16 KiB stays fixed at the last bank whatever is written.
    EXPECT_EQ(test::prg_pages()[4], 28u);
    EXPECT_EQ(test::chr_pages(), (Pages{c.chr_page, c.chr_page + 1, c.chr_page + 2, c.chr_page + 3, c.chr_page + 4,
                                        c.chr_page + 5, c.chr_page + 6, c.chr_page + 7}));
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

TEST(Sunsoft2, Board93ChrRamEnable) {
  const BoardImage b{.mapper = 93, .prg_16k = 8, .chr_8k = 0, .chr_ram = 0x07};
  const std::vector<u8> image = with_ff_at_fff0(b);
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
  // CHR RAM is enabled at load (ctrl 1), so the pattern write sticks.
  EXPECT_EQ(cart.regs.ctrl, 1);
  cart_pattern_write(0x0123, 0x5A);
  EXPECT_EQ(cart_pattern_fetch(0x0123), 0x5A);
  // PRG bank 3 is page 12. With CHR RAM off, fetches return the low address byte, writes are
  // dropped, and re-enabling shows 0x5A intact.
  cart_write(0xFFF0, 0x30);  // bit 0 clear: disabled
  EXPECT_EQ(test::prg_pages()[0], 12u);
  EXPECT_EQ(cart_pattern_fetch(0x0123), 0x23);  // the low address byte
  EXPECT_EQ(cart_pattern_fetch(0x1FFE), 0xFE);
  cart_pattern_write(0x0123, 0x77);
  cart_write(0xFFF0, 0x31);
  EXPECT_EQ(cart_pattern_fetch(0x0123), 0x5A);
  // 0x71 & 0x1F = 0x11, giving bank 1 (page 4) with bit 0 set, so CHR stays enabled.
  cart_write(0xF000, 0x71);  // ROM 0x1F: bank 1, enabled
  EXPECT_EQ(test::prg_pages()[0], 4u);
  EXPECT_EQ(cart.regs.ctrl, 1);
}

// --- Sunsoft-3 ----------------------------------------------------------------------------------

BoardImage sunsoft3() { return {.mapper = 67, .prg_16k = 8, .chr_8k = 16}; }

TEST(Sunsoft3, Windows) {
  // 2 KiB CHR registers sit at $8800, $9800, $A800 and $B800-$BFFF, where A11 must be set. 3 to 6
  // give pages 6-13. $F800 picks the 16 KiB PRG bank at $8000 (3 gives 12-15).
  load(sunsoft3());
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 28, 29, 30, 31}));
  cart_write(0x8800, 3);
  cart_write(0x9800, 4);
  cart_write(0xA800, 5);
  cart_write(0xBFFF, 6);
  cart_write(0x9000, 9);  // A11 clear: no CHR register
  cart_write(0xF800, 3);
  EXPECT_EQ(test::chr_pages(), (Pages{6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(test::prg_pages(), (Pages{12, 13, 14, 15, 28, 29, 30, 31}));
  // The low two bits at $E800 map 0, 1, 2, 3 to mirroring 1, 0, 2, 3.
  const u8 expected[4] = {1, 0, 2, 3};
  for (u8 v = 0; v < 4; ++v) {
    cart_write(0xE800, u8(0xF0 | v));
    EXPECT_EQ(cart.mirroring, expected[v]) << int(v);
  }
}

TEST(Sunsoft3, CounterWrittenHighThenLow) {
  load(sunsoft3());
  auto& r = cart.regs;
  // $C800 writes alternate high byte, low byte, high byte. A $D800 write sets the enable from bit
  // 4 and sends the next $C800 write to the high byte again.
  cart_write(0xC800, 0x12);
  cart_write(0xC800, 0x34);
  EXPECT_EQ(r.irq_counter16, 0x1234);
  cart_write(0xC800, 0x56);  // high byte again
  EXPECT_EQ(r.irq_counter16, 0x5634);
  cart_write(0xD800, 0x10);  // enables, and the next write is the high byte
  EXPECT_EQ(r.irq_enable, 1);
  cart_write(0xC800, 0x00);
  EXPECT_EQ(r.irq_counter16, 0x0034);
}

TEST(Sunsoft3, IrqWhenTheCounterWrapsThenStops) {
  struct Case {
    u16 counter;
    u32 cycles_to_irq;
  };
  // The counter steps down once per cycle and IRQ rises when it wraps past 0. For example 2 goes
  // 1, 0, FFFF in 3 cycles, and 0x100 takes 0x101. The wrap clears the enable, so the counter
  // stays at 0xFFFF.
  for (const Case c : {Case{0, 1}, Case{2, 3}, Case{0x0100, 0x101}}) {
    SCOPED_TRACE(c.counter);
    load(sunsoft3());
    cart_write(0xC800, u8(c.counter >> 8));
    cart_write(0xC800, u8(c.counter));
    cart_write(0xD800, 0x10);
    run_cycles(c.cycles_to_irq - 1);
    EXPECT_FALSE(cart_irq());
    run_cycles(1);
    EXPECT_TRUE(cart_irq());
    EXPECT_EQ(cart.regs.irq_enable, 0);
    EXPECT_EQ(cart.regs.irq_counter16, 0xFFFF);
    run_cycles(3);
    EXPECT_EQ(cart.regs.irq_counter16, 0xFFFF);
    // Disabling at $D800 leaves the line high; the write at $8000 that follows drops it.
    cart_write(0xD800, 0x00);  // does not acknowledge
    EXPECT_TRUE(cart_irq());
    cart_write(0x8000, 0x00);
    EXPECT_FALSE(cart_irq());
  }
}

// --- Sunsoft-4 ----------------------------------------------------------------------------------

TEST(Sunsoft4, WindowsAndWorkRamEnable) {
  // Work RAM starts disabled. 2 KiB CHR registers at $8000-$B000 give 1-3 as pages 2-7, and 0x44
  // lands on bank 4 of the 64 in 128 KiB (pages 8-9).
  load({.mapper = 68, .prg_16k = 8, .chr_8k = 16, .prg_ram = 0x07});
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 28, 29, 30, 31}));
  EXPECT_EQ(cpu_read(0x6000), -1);
  cart_write(0x8000, 1);
  cart_write(0x9000, 2);
  cart_write(0xA000, 3);
  cart_write(0xBFFF, 0x44);
  EXPECT_EQ(test::chr_pages(), (Pages{2, 3, 4, 5, 6, 7, 8, 9}));
  // $F000 bits 0-3 pick the 16 KiB PRG bank (5 gives pages 20-23) and bit 4 enables work RAM.
  // Turning it off makes reads undriven and drops the 0x43 write, so 0x42 returns once RAM is
  // enabled again.
  cart_write(0xF000, 0x15);
  EXPECT_EQ(test::prg_pages(), (Pages{20, 21, 22, 23, 28, 29, 30, 31}));
  cart_write(0x6000, 0x42);
  EXPECT_EQ(cpu_read(0x6000), 0x42);
  cart_write(0xF000, 0x05);
  EXPECT_EQ(cpu_read(0x6000), -1);
  cart_write(0x6000, 0x43);
  cart_write(0xF000, 0x10);
  EXPECT_EQ(cpu_read(0x6000), 0x42);
}

TEST(Sunsoft4, NametablesFromChrRom) {
  // $E000 bit 4 routes the nametables to CHR ROM. The low two bits give vertical, horizontal, or
  // one page from $C000 or $D000 for all four. The register values gain 0x80: 5 becomes page 133
  // of 256, or 133 % 32 = 5 with 32 KiB.
  struct Case {
    u8 ctrl;
    u8 chr_8k;
    u8 quadrant_pages[4];  // the byte read at $2000, $2400, $2800, $2C00
  };
  // $C000 = 5 and $D000 = 6 become 0x85 and 0x86: pages 133/134 of 256 KiB, 5/6 of 32 KiB.
  const Case cases[] = {
      {0x10, 32, {133, 134, 133, 134}},  // vertical
      {0x11, 32, {133, 133, 134, 134}},  // horizontal
      {0x12, 32, {133, 133, 133, 133}}, {0x13, 32, {134, 134, 134, 134}}, {0x10, 4, {5, 6, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.ctrl) << " " << int(c.chr_8k));
    load({.mapper = 68, .prg_16k = 8, .chr_8k = c.chr_8k, .prg_ram = 0x07});
    cart_write(0xC000, 5);
    cart_write(0xD000, 6);
    cart_write(0xE000, c.ctrl);
    for (u16 q = 0; q < 4; ++q) {
      u8 value = 0;
      ASSERT_TRUE(cart_nametable_read(u16(0x2000 + q * 0x400 + 0x123), 0, value));
      EXPECT_EQ(value, c.quadrant_pages[q]) << q;
    }
    // A write to a ROM nametable is claimed and dropped.
    EXPECT_TRUE(cart_nametable_write(0x2000, 0x99));
  }
  load({.mapper = 68, .prg_16k = 8, .chr_8k = 16, .prg_ram = 0x07});
  // With bit 4 clear, the PPU's RAM answers and the hooks return false. Horizontal mirroring puts
  // $2C05 at 0x405.
  cart_write(0xE000, 0x01);  // CHR ROM nametables off: horizontal nametable RAM
  u8 value = 0;
  EXPECT_FALSE(cart_nametable_read(0x2000, 0, value));
  EXPECT_FALSE(cart_nametable_write(0x2000, 0x99));
  EXPECT_EQ(nametable_address(0x2C05), 0x405);
}

// --- FME-7 --------------------------------------------------------------------------------------

void fme7(u8 command, u8 value) {
  // The command register answers at $8000-$9FFF and its parameter at $A000-$BFFF.
  cart_write(0x8000, command);
  cart_write(0xA000, value);
}

BoardImage fme7_board(u8 prg_ram = 0x07) { return {.mapper = 69, .prg_16k = 8, .chr_8k = 16, .prg_ram = prg_ram}; }

TEST(Fme7, Windows) {
  load(fme7_board());
  // Commands 0-7 pick 1 KiB CHR pages. Commands 9-11 pick 8 KiB PRG banks for $8000, $A000 and
  // $C000 from bits 0-5 (0xC3 gives 3, pages 6-7), and the last window stays fixed at 30-31.
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 0, 1, 0, 1, 30, 31}));
  for (u8 i = 0; i < 8; ++i) fme7(i, u8(0x10 + i));
  EXPECT_EQ(test::chr_pages(), (Pages{16, 17, 18, 19, 20, 21, 22, 23}));
  fme7(9, 0xC3);  // bits 0-5
  fme7(10, 4);
  fme7(11, 5);
  EXPECT_EQ(test::prg_pages(), (Pages{6, 7, 8, 9, 10, 11, 30, 31}));
  // Command 12's low two bits map 0, 1, 2, 3 to mirroring 1, 0, 2, 3.
  const u8 expected[4] = {1, 0, 2, 3};
  for (u8 v = 0; v < 4; ++v) {
    fme7(12, u8(0xFC | v));
    EXPECT_EQ(cart.mirroring, expected[v]) << int(v);
  }
  // 0x19 keeps its low 4 bits, so command 9 takes 2 and window 0 becomes page 4.
  cart_write(0x9FFF, 0x19);  // the command keeps 4 bits: 9
  cart_write(0xBFFF, 2);
  EXPECT_EQ(test::prg_pages()[0], 4u);
}

TEST(Fme7, The6000Window) {
  struct Case {
    u8 prg_ram;  // header byte 10
    u8 control;
    int read_6000;  // byte at $6000 after writing 0x5A there; -1: not driven
    int read_7000;
  };
  // Command 8 sets $6000-$7FFF from bits 0-5 (bank), bit 6 (RAM select) and bit 7 (RAM enable).
  // ROM reads give the 4 KiB page number, and bank 63 on 128 KiB wraps to 15 (pages 30-31).
  // Selected but not enabled, or with no RAM on the board, nothing drives the bus.
  const Case cases[] = {
      {0x07, 0x03, 6, 7},                                  // ROM bank 3
      {0x07, 0x3F, 30, 31},                                // bank 63 wraps on 128 KiB
      {0x07, 0x40, -1, -1},                                // RAM selected, not enabled
      {0x07, 0x80, 0, 1},                                  // enabled without select: ROM bank 0
      {0x07, 0xC0, 0x5A, 0x00}, {0x07, 0xC1, 0x5A, 0x00},  // bank 1 of 8 KiB wraps to the same RAM
      {0x00, 0xC0, -1, -1},                                // no work RAM on the board
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.prg_ram) << " " << int(c.control));
    load(fme7_board(c.prg_ram));
    fme7(8, c.control);
    cart_write(0x6000, 0x5A);
    EXPECT_EQ(cpu_read(0x6000), c.read_6000);
    EXPECT_EQ(cpu_read(0x7000), c.read_7000);
  }
}

TEST(Fme7, WorkRamBanks) {
  // 32 KiB of RAM gives four 8 KiB banks; each gets its own marker, and bank 5 wraps to bank 1.
  load(fme7_board(0x09));  // 32 KiB
  for (u8 bank = 0; bank < 4; ++bank) {
    fme7(8, u8(0xC0 | bank));
    cart_write(0x6000, u8(0xB0 | bank));
  }
  fme7(8, 0xC5);  // 5 mod 4
  EXPECT_EQ(cpu_read(0x6000), 0xB1);
  fme7(8, 0xC2);
  EXPECT_EQ(cpu_read(0x6000), 0xB2);
}

TEST(Fme7, IrqCounterDownFromZeroWraps) {
  load(fme7_board());
  // Commands 14 and 15 hold the counter's low and high bytes. In command 13, bit 0 enables IRQ and
  // bit 7 runs the counter. From 2, IRQ rises on the third cycle, when the counter wraps to
  // 0xFFFF.
  fme7(14, 0x02);
  fme7(15, 0x00);
  fme7(13, 0x81);
  run_cycles(2);
  EXPECT_FALSE(cart_irq());
  run_cycles(1);
  EXPECT_TRUE(cart_irq());
  EXPECT_EQ(cart.regs.fme7.counter, 0xFFFF);
  // After 0x10000 more cycles the running counter is back at 0xFFFF, with no IRQ because bit 0 is
  // clear. With bit 7 clear it does not move.
  fme7(13, 0x80);  // acknowledges; the counter keeps running without raising IRQ
  EXPECT_FALSE(cart_irq());
  run_cycles(0x10000);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cart.regs.fme7.counter, 0xFFFF);
  fme7(13, 0x01);  // IRQ enabled, counter stopped
  run_cycles(0x10000);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cart.regs.fme7.counter, 0xFFFF);
}

TEST(Fme7, SoundRegistersAndStateText) {
  load(fme7_board());
  // $C000 picks a sound register and $E000-$FFFF writes it (0x38 at $FFFF lands in register 7).
  // Register index 0x10 matches nothing, so the text lists only 0-F.
  EXPECT_EQ(cart.regs.fme7.lfsr, 1u);
  cart_write(0xC000, 13);
  cart_write(0xE000, 0x0E);  // attack: the envelope rises from 0
  cart_write(0xC000, 0x10);
  cart_write(0xE000, 0x77);  // no register 16
  cart_write(0xC000, 0x07);
  cart_write(0xFFFF, 0x38);
  fme7(8, 0xC2);
  fme7(9, 1);
  fme7(10, 2);
  fme7(11, 3);
  fme7(12, 1);
  fme7(13, 0x81);
  fme7(14, 0x34);
  fme7(15, 0x12);
  fme7(5, 0xAB);
  // The command ends at 0x0D, so the text's first line shows D.
  cart_write(0x8000, 0x0D);
  const std::string text = test::capture_text([](std::FILE* out) { write_board_state_lines(out); });
  const std::string expected =
      "cart.fme7.command D\ncart.fme7.prg C2 01 02 03\ncart.fme7.mirror 1\ncart.fme7.irq_ctrl 81\n"
      "cart.fme7.counter 1234\n"
      "cart.fme7.chr[0] 00\ncart.fme7.chr[1] 00\ncart.fme7.chr[2] 00\ncart.fme7.chr[3] 00\n"
      "cart.fme7.chr[4] 00\ncart.fme7.chr[5] AB\ncart.fme7.chr[6] 00\ncart.fme7.chr[7] 00\n"
      "cart.5b.address 07\ncart.5b.env 0 up=1 hold=0 count=0\ncart.5b.lfsr 00001\n"
      "cart.5b.reg0 00\ncart.5b.reg1 00\ncart.5b.reg2 00\ncart.5b.reg3 00\ncart.5b.reg4 00\n"
      "cart.5b.reg5 00\ncart.5b.reg6 00\ncart.5b.reg7 38\ncart.5b.reg8 00\ncart.5b.reg9 00\n"
      "cart.5b.regA 00\ncart.5b.regB 00\ncart.5b.regC 00\ncart.5b.regD 0E\ncart.5b.regE 00\n"
      "cart.5b.regF 00\ncart.prg_off[0] 002000\n";
  // Only the prefix through prg_off[0] is compared; the lines after it are not checked.
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  cart_write(0xC000, 13);
  // Envelope shape 0x08 starts from 31 counting down, unlike 0x0E, which starts at 0 counting up.
  cart_write(0xE000, 0x08);  // decay: from 31
  EXPECT_EQ(cart.regs.fme7.env, 31);
  EXPECT_EQ(cart.regs.fme7.up, 0);
}

// --- Save-state image ---------------------------------------------------------------------------

// The register blocks travel in the cartridge image: a board reset in between is undone by loading.
TEST(NamcoSunsoftState, RegisterBlocksRoundTripThroughTheImage) {
  // One image buffer serves both boards; each store overwrites it before the matching load.
  std::vector<u8> image(kCartImageSize);
  load(namco163());
  cart_write(0xF800, 0xC5);
  cart_write(0x5000, 0x34);
  cart_write(0x5800, 0x92);
  cart_write(0xD800, 0xE1);
  cart_write(0xE800, 0x85);
  cart_write(0xA800, 0x2A);
  const Namco163State namco = cart.regs.namco163;
  store_cart_image(image.data());
  // board_reset would change the register block. Loading the image must bring back every byte of
  // it, which memcmp checks against the copy taken before the store.
  board_reset();
  load_cart_image(image.data());
  EXPECT_EQ(std::memcmp(&cart.regs.namco163, &namco, sizeof namco), 0);

  load(fme7_board());
  fme7(8, 0xC0);
  fme7(11, 7);
  fme7(15, 0x40);
  fme7(3, 0x55);
  cart_write(0xC000, 13);
  cart_write(0xE000, 0x0C);
  const Fme7State fme = cart.regs.fme7;
  // The state text is captured before the round trip and must come back identical, covering fields
  // the text prints from the block.
  const std::string text = test::capture_text([](std::FILE* out) { write_board_state_lines(out); });
  store_cart_image(image.data());
  board_reset();
  load_cart_image(image.data());
  EXPECT_EQ(std::memcmp(&cart.regs.fme7, &fme, sizeof fme), 0);
  EXPECT_EQ(test::capture_text([](std::FILE* out) { write_board_state_lines(out); }), text);
}

}  // namespace
}  // namespace tw
