// Jaleco boards: the SS88006's nibble registers, RAM control and IRQ widths; the JF latches with
// their rising-edge switching, bus conflicts and $6000 registers; the 74HC161 / JF-16 mirroring.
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

constexpr u32 k16KiB = 16 * 1024;

// The PRG offset of $xFF0 + k in the last 16 KiB bank of an image of `prg_16k` banks.
u32 last_bank_offset(u32 prg_16k, u32 k = 0) { return prg_16k * k16KiB - 0x10 + k; }

// 8 KiB banks as 4 KiB pages.
Pages prg8(u32 a, u32 b, u32 c, u32 d) {
  return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}
Pages prg16(u32 low, u32 high) { return prg8(low * 2, low * 2 + 1, high * 2, high * 2 + 1); }
Pages chr8(u32 bank) {
  return {bank * 8, bank * 8 + 1, bank * 8 + 2, bank * 8 + 3, bank * 8 + 4, bank * 8 + 5, bank * 8 + 6, bank * 8 + 7};
}

BoardImage ss88006() { return {.mapper = 18, .prg_16k = 32, .chr_8k = 32, .prg_ram = 0x07}; }

TEST(JalecoSs88006, NibbleRegistersSelectBanks) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
    Pages prg, chr;
  };
  const Case cases[] = {
      {"power-on: the last 8 KiB at $E000", {}, prg8(0, 0, 0, 63), {0, 0, 0, 0, 0, 0, 0, 0}},
      {"PRG: A0 picks the nibble, A1 and A12 the register, six bits count",
       {{0x8000, 0x15}, {0x8001, 0x12}, {0x8002, 0x0A}, {0x8003, 0xF1}, {0x9000, 0x03}, {0x9001, 0x03}},
       prg8(0x25, 0x1A, 0x33, 63),
       {0, 0, 0, 0, 0, 0, 0, 0}},
      {"CHR: eight registers from $A000 to $D003",
       {{0xA000, 1},
        {0xA001, 1},
        {0xA002, 2},
        {0xB000, 3},
        {0xB002, 4},
        {0xC000, 5},
        {0xC002, 6},
        {0xD000, 7},
        {0xD002, 8},
        {0xD003, 0xF}},
       prg8(0, 0, 0, 63),
       {0x11, 2, 3, 4, 5, 6, 7, 0xF8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(ss88006());
    write_all(c.writes);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
  }
}

TEST(JalecoSs88006, MirroringAndRamControl) {
  load(ss88006());
  for (u8 value = 0; value < 4; ++value) {
    cart_write(0xF002, u8(0xF0 | value));
    EXPECT_EQ(cart.mirroring, value);
  }
  cart_write(0xF003, 1);  // no register
  EXPECT_EQ(cart.mirroring, 3);

  struct Case {
    u8 control;
    bool readable, writable;
  };
  const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, false}, {3, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.control));
    load(ss88006());
    cart_write(0x6000, 0x11);
    cart_write(0x9002, c.control);
    cart_write(0x9003, 0);  // the high nibble of $9002's pair is no register
    cart_write(0x6000, 0x22);
    u8 value = 0x77;
    EXPECT_EQ(cart_read(0x6000, value), c.readable);
    EXPECT_EQ(value, c.readable ? (c.writable ? 0x22 : 0x11) : 0x77);
  }
}

void set_irq_reload(u16 value) {
  for (u16 k = 0; k < 4; ++k) cart_write(u16(0xE000 + k), u8(value >> (4 * k)));
}

TEST(JalecoSs88006, IrqCountsTheBitsTheControlPicks) {
  struct Case {
    const char* name;
    u8 control;
    u16 reload;
    u32 cycles;         // until the IRQ: the counted bits read 0 on the cycle after they reach it
    u16 counter_after;  // the counted bits wrapped, the others kept
  };
  const Case cases[] = {
      {"16 bits", 0x1, 0x0002, 3, 0xFFFF},
      {"12 bits", 0x3, 0x1002, 3, 0x1FFF},
      {"8 bits", 0x5, 0xAB05, 6, 0xABFF},
      {"4 bits", 0x9, 0x1233, 4, 0x123F},
      {"bit 3 wins over bits 2 and 1", 0xF, 0x1231, 2, 0x123F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(ss88006());
    set_irq_reload(c.reload);
    cart_write(0xF000, 0);
    EXPECT_EQ(cart.regs.ss88006.irq_counter, c.reload);
    cart_write(0xF001, c.control);
    EXPECT_EQ(cycles_to_irq(0x20000), c.cycles);
    EXPECT_EQ(cart.regs.ss88006.irq_counter, c.counter_after);
  }
}

TEST(JalecoSs88006, IrqStopsWithoutBit0AndBothControlWritesAcknowledge) {
  load(ss88006());
  set_irq_reload(3);
  cart_write(0xF000, 0);
  cart_write(0xF001, 0x0E);  // bit 0 clear: no counting
  EXPECT_EQ(cycles_to_irq(100), 0u);
  EXPECT_EQ(cart.regs.ss88006.irq_counter, 3);
  cart_write(0xF001, 1);
  EXPECT_EQ(cycles_to_irq(100), 4u);
  cart_write(0xF000, 0);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cycles_to_irq(100), 4u);
  cart_write(0xF001, 1);
  EXPECT_FALSE(cart_irq());
}

// JF-17 (72) switches PRG at $8000 and JF-19 (92) at $C000; both switch CHR 8 KiB on a rising
// bit 6, and each only on a rising edge of the bit against the value written before.
TEST(JalecoLatch, BanksSwitchOnRisingBitsOnly) {
  struct Step {
    u8 value;
    u32 prg_bank;  // the switchable 16 KiB bank after the write
    u32 chr_bank;
  };
  const std::vector<Step> steps = {
      {0x83, 3, 0},                // bit 7 rises
      {0x85, 3, 0},                // held high: no switch
      {0x05, 3, 0},                // falls
      {0x85, 5, 0},                // rises again
      {0x46, 5, 6},                // bit 6 rises, bit 7 falls
      {0x47, 5, 6}, {0xC9, 9, 6},  // bit 7 rises again; bit 6 held
      {0x09, 9, 6}, {0xCA, 10, 10},
  };
  for (const u16 mapper : {u16(72), u16(92)}) {
    SCOPED_TRACE(mapper);
    // Writes go to the fixed bank, at a byte of 0xFF that lets every bit through.
    const u16 address = mapper == 72 ? 0xFFF0 : 0xBFF0;
    const u32 offset = mapper == 72 ? last_bank_offset(16) : k16KiB - 0x10;
    load({.mapper = mapper, .prg_16k = 16, .chr_8k = 16}, {{offset, 0xFF}});
    EXPECT_EQ(test::prg_pages(), mapper == 72 ? prg16(0, 15) : prg16(0, 0));
    for (const Step& s : steps) {
      SCOPED_TRACE(int(s.value));
      cart_write(address, s.value);
      EXPECT_EQ(test::prg_pages(), mapper == 72 ? prg16(s.prg_bank, 15) : prg16(0, s.prg_bank));
      EXPECT_EQ(test::chr_pages(), chr8(s.chr_bank));
      EXPECT_EQ(cart.regs.latch, s.value);
    }
  }
}

TEST(JalecoLatch, BusConflictsHideRisingBits) {
  load({.mapper = 72, .prg_16k = 16, .chr_8k = 16}, {{last_bank_offset(16), 0x7F}, {last_bank_offset(16, 1), 0xFF}});
  cart_write(0xFFF0, 0x83);  // the ROM's 0x7F holds bit 7 low
  EXPECT_EQ(test::prg_pages(), prg16(0, 15));
  EXPECT_EQ(cart.regs.latch, 0x03);
  cart_write(0xFFF1, 0x83);
  EXPECT_EQ(test::prg_pages(), prg16(3, 15));
}

// JF-13 (86) at $6000-$6FFF, JF-10 (101) and JF-11/14 (140) at $6000-$7FFF; none hears $8000.
TEST(JalecoLatch, RegistersInTheWorkRamRange) {
  struct Case {
    u16 mapper;
    Write write;
    u32 prg_32k, chr_8k;
  };
  const Case cases[] = {
      {86, {0x6000, 0x36}, 3, 2},    {86, {0x6FFF, 0x47}, 0, 7},  // CHR bit 2 comes from value bit 6
      {86, {0x7000, 0x36}, 0, 0},                                 // not the latch
      {86, {0x8000, 0x36}, 0, 0},    {101, {0x7FFF, 0x35}, 0, 0x35 & 15}, {101, {0x8000, 0x05}, 0, 0},
      {140, {0x6000, 0x2A}, 2, 0xA}, {140, {0x7ABC, 0xF5}, 3, 5},         {140, {0xC000, 0x2A}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapper << " $" << std::hex << c.write.address);
    load({.mapper = c.mapper, .prg_16k = 8, .chr_8k = 16});
    cart_write(c.write.address, c.write.value);
    EXPECT_EQ(test::prg_pages(), prg16(c.prg_32k * 2, c.prg_32k * 2 + 1));
    EXPECT_EQ(test::chr_pages(), chr8(c.chr_8k));
  }
}

TEST(Irem74hc161, BanksAndMirroringBySubmapper) {
  struct Case {
    u8 submapper;
    u8 value;
    u8 mirroring;
  };
  const Case cases[] = {
      {3, 0x00, 0}, {3, 0x08, 1},  // horizontal / vertical
      {0, 0x00, 2}, {0, 0x08, 3},  // one-screen
      {1, 0x08, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.submapper) << " " << int(c.value));
    load({.mapper = 78, .submapper = c.submapper, .prg_16k = 8, .chr_8k = 16}, {{last_bank_offset(8), 0xFF}});
    cart_write(0xFFF0, u8(0xA5 | c.value));
    EXPECT_EQ(test::prg_pages(), prg16(5, 7));
    EXPECT_EQ(test::chr_pages(), chr8(10));
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
  load({.mapper = 78, .submapper = 3, .prg_16k = 8, .chr_8k = 16}, {{last_bank_offset(8), 0x13}});
  cart_write(0xFFF0, 0xFF);  // bus conflict: 0x13 takes effect
  EXPECT_EQ(test::prg_pages(), prg16(3, 7));
  EXPECT_EQ(test::chr_pages(), chr8(1));
}

}  // namespace
}  // namespace tw
