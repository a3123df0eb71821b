// Taito boards: TC0190 and TC0690 banking, the TC0690's inverted latch and 22-cycle IRQ delay,
// the X1-005 and X1-017 registers, their gated work RAM and board 207's nametable pages.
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
using test::Pages;
using test::load;
using test::halves;
using test::Write;
using test::write_all;

// Each 8 KiB bank becomes the two 4 KiB page numbers that prg_pages reports, so prg8(5, 7, 30, 31)
// is {10, 11, 14, 15, 60, 61, 62, 63}.
Pages prg8(u32 a, u32 b, u32 c, u32 d) {
  return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}

// 256 KiB PRG (8 KiB banks 30 and 31 last), 256 KiB CHR.
BoardImage taito(u16 mapper) { return {.mapper = mapper, .prg_16k = 16, .chr_8k = 32}; }

// Each case loads a fresh image, so no case sees another's writes, and compares all eight PRG and
// CHR windows.
TEST(TaitoTc0190, BankRegisters) {
  struct Case {
    const char* name;
    u16 mapper;
    std::vector<Write> writes;
    Pages prg, chr;
  };
  // 0x45 keeps its six low bits as 8 KiB bank 5; the 2 KiB registers at $8000 and $8001 hold a 2
  // KiB bank, so 0x10 lands on 1 KiB pages 32 and 33.
  const std::vector<Write> banks = {{0x8000, 0x45}, {0x8001, 0x07}, {0x8002, 0x10}, {0x8003, 0x11},
                                    {0xA000, 0x50}, {0xA001, 0x51}, {0xA002, 0x52}, {0xA003, 0x53}};
  // The two 2 KiB banks become pages 32-35; $A000-$A003 are 1 KiB pages taken as written.
  const Pages chr = {32, 33, 34, 35, 0x50, 0x51, 0x52, 0x53};
  const Case cases[] = {
      {"TC0190 power-on: $C000 the second-last", 33, {}, prg8(0, 0, 30, 31), {0, 1, 0, 1, 0, 0, 0, 0}},
      {"TC0190 six-bit PRG, 2 KiB and 1 KiB CHR", 33, banks, prg8(5, 7, 30, 31), chr},
      {"TC0190 repeats its registers at $C000 and $E000",
       33,
       {{0xC001, 9}, {0xE002, 0x60}},
       prg8(0, 9, 30, 31),
       {0, 1, 0, 1, 0, 0, 0x60, 0}},
      {"TC0690", 48, banks, prg8(5, 7, 30, 31), chr},
      {"TC0690 keeps $C000-$FFFF for IRQ and mirroring",
       48,
       {{0xC001, 9}, {0xE002, 0x60}},
       prg8(0, 0, 30, 31),
       {0, 1, 0, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(taito(c.mapper));
    write_all(c.writes);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
  }
}

// Bit 6 clear gives 1 and set gives 0; on mapper 48 only $E000 carries it, and a value of 0xFF
// means the write left mirroring alone.
TEST(TaitoTc0190, Mirroring) {
  struct Case {
    u16 mapper;
    Write write;
    u8 mirroring;  // from 0xFF
  };
  const Case cases[] = {
      {33, {0x8000, 0x40}, 0},    {33, {0x8000, 0x00}, 1}, {33, {0xC000, 0x40}, 0},
      {48, {0x8000, 0x40}, 0xFF},  // no mirroring bit on the TC0690's PRG register
      {48, {0xE000, 0x40}, 0},    {48, {0xE000, 0x00}, 1}, {48, {0xE001, 0x40}, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapper << " $" << std::hex << c.write.address << " " << int(c.write.value));
    load(taito(c.mapper));
    // Preset to a value no write produces, so an untouched field stays visibly 0xFF.
    cart.mirroring = 0xFF;
    cart_write(c.write.address, c.write.value);
    EXPECT_EQ(cart.mirroring, c.mirroring);
  }
}

// Drives PPU A12 the way sprite fetches do: a rise after A12 stayed low well past the filter.
class Tc0690Irq : public ::testing::Test {
 protected:
  // Starting at cycle 1000 lets the first rise already see A12 low for long enough.
  void SetUp() override {
    load(taito(48));
    hw.cycles = 1000;
  }
  // Ten cycles low, then one cycle with A12 high: one clean rise per call.
  void a12_rise() {
    hw.cycles += 10;
    cart_ppu_bus(0x1000);
    hw.cycles += 1;
    cart_ppu_bus(0x0000);
  }
  // CPU cycles until the IRQ, at most `limit`; 0 when none came.
  static u32 cycles_to_irq(u32 limit) {
    for (u32 n = 1; n <= limit; ++n) {
      cart_cpu_cycle();
      if (cart_irq()) return n;
    }
    return 0;
  }
};

// 0xFE reads back as latch 1, the inverted value; $C001 and $C002 come before the first rise so
// the counter reloads and is enabled.
TEST_F(Tc0690Irq, InvertedLatchAndTheDelayOf22Cycles) {
  write_all({{0xC000, 0xFE}, {0xC001, 0}, {0xC002, 0}});
  EXPECT_EQ(cart.regs.irq_latch, 1);
  a12_rise();  // reload: 1
  EXPECT_EQ(cart.regs.irq_counter, 1);
  EXPECT_EQ(cycles_to_irq(100), 0u);
  a12_rise();  // 0: the delay starts
  EXPECT_EQ(cart.regs.irq_counter, 0);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(cycles_to_irq(100), 22u);
  // $C003 drops the pending IRQ.
  cart_write(0xC003, 0);
  EXPECT_FALSE(cart_irq());
}

// With latch 0xFF the latch is 0, so the first rise brings the counter to 0 and starts the
// 22-cycle delay.
TEST_F(Tc0690Irq, TheDelayStartsOnlyWhenIdleAndNoIrqIsOut) {
  write_all({{0xC000, 0xFF}, {0xC001, 0}, {0xC002, 0}});  // latch 0: every clock reaches 0
  a12_rise();
  for (int i = 0; i < 10; ++i) cart_cpu_cycle();
  // Ten cycles have run, so the untouched delay fires after 22 - 10 = 12 more.
  a12_rise();  // a running delay is not restarted
  EXPECT_EQ(cycles_to_irq(100), 12u);
  a12_rise();  // IRQ out: no new delay
  EXPECT_EQ(cart.regs.latch, 0);
  cart_write(0xC003, 0);
  cart_write(0xC002, 0);
  // After $C003 and $C002 the board is idle again, so this rise starts a new delay; five cycles
  // later $C003 must cancel it.
  a12_rise();
  for (int i = 0; i < 5; ++i) cart_cpu_cycle();
  cart_write(0xC003, 0);  // clears the pending delay
  cart_write(0xC002, 0);
  EXPECT_EQ(cycles_to_irq(100), 0u);
}

// X1 boards: 2 KiB registers hold the 1 KiB page of their first half.
TEST(TaitoX1, BankRegisters) {
  struct Case {
    const char* name;
    BoardImage image;
    std::vector<Write> writes;
    Pages prg, chr;
  };
  // $7EF0 and $7EF1 are 2 KiB registers whose low bit is dropped: 0x0D gives pages 12 and 13;
  // $7EF2-$7EF5 select single 1 KiB pages.
  const std::vector<Write> chr_writes = {{0x7EF0, 0x0A}, {0x7EF1, 0x0D}, {0x7EF2, 0x20},
                                         {0x7EF3, 0x21}, {0x7EF4, 0x22}, {0x7EF5, 0x23}};
  const Pages chr = {10, 11, 12, 13, 0x20, 0x21, 0x22, 0x23};
  const Pages swapped_chr = {0x20, 0x21, 0x22, 0x23, 10, 11, 12, 13};
  // 32 × 16 KiB is 64 banks of 8 KiB, so the fixed last bank is 63.
  BoardImage x1017_552 = {.mapper = 552, .prg_16k = 32, .chr_8k = 32};
  // On X1-017 (82) the bank sits in bits 2-5: 0x14 gives 5 and 0x3C gives 15. On 552 the six low
  // bits are reversed: 0x01 gives 32, 0x06 gives 24 and 0x30 gives 3.
  const Case cases[] = {
      {"X1-005 power-on", taito(80), {}, prg8(0, 0, 0, 31), {0, 1, 0, 1, 0, 0, 0, 0}},
      {"X1-005 banks; each PRG register answers at two addresses",
       taito(80),
       {{0x7EFA, 0x45}, {0x7EFD, 0x06}, {0x7EFF, 0x07}},
       prg8(5, 6, 7, 31),
       {0, 1, 0, 1, 0, 0, 0, 0}},
      {"X1-005 CHR", taito(80), chr_writes, prg8(0, 0, 0, 31), chr},
      {"X1-005 has no CHR swap",
       taito(80),
       {{0x7EF0, 0x0A}, {0x7EF6, 0x02}},
       prg8(0, 0, 0, 31),
       {10, 11, 0, 1, 0, 0, 0, 0}},
      {"207: bit 7 is no bank bit",
       taito(207),
       {{0x7EF0, 0x8A}, {0x7EF1, 0x8D}},
       prg8(0, 0, 0, 31),
       {10, 11, 12, 13, 0, 0, 0, 0}},
      {"X1-017 (82): bank bits 2-5",
       taito(82),
       {{0x7EFA, 0x14}, {0x7EFB, 0x3C}, {0x7EFC, 0x09}, {0x7EFD, 0x04}},
       prg8(5, 15, 2, 31),
       {0, 1, 0, 1, 0, 0, 0, 0}},
      {"X1-017 (552): six low bits reversed",
       x1017_552,
       {{0x7EFA, 0x01}, {0x7EFB, 0x06}, {0x7EFC, 0x30}},
       prg8(32, 24, 3, 63),
       {0, 1, 0, 1, 0, 0, 0, 0}},
      {"X1-017 ctrl bit 1 swaps the CHR halves", taito(82),
       [&] {
         std::vector<Write> w = chr_writes;
         w.push_back({0x7EF6, 0x02});
         return w;
       }(),
       prg8(0, 0, 0, 31), swapped_chr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.image);
    write_all(c.writes);
    EXPECT_EQ(test::prg_pages(), c.prg);
    EXPECT_EQ(test::chr_pages(), c.chr);
  }
}

// Bit 0 of $7EF6 selects mirroring 1 when set and 0 when clear, on both X1-005 and X1-017.
TEST(TaitoX1, MirroringAndBoard207Nametables) {
  for (const u16 mapper : {u16(80), u16(82)}) {
    load(taito(mapper));
    cart_write(0x7EF6, 1);
    EXPECT_EQ(cart.mirroring, 1);
    cart_write(0x7EF6, 2);
    EXPECT_EQ(cart.mirroring, 0);
  }
  // Board 207 ignores that bit; bit 7 of $7EF0 picks the 1 KiB page for $2000 and $2400, and bit 7
  // of $7EF1 does the same for $2800 and $2C00.
  load(taito(207));
  cart.mirroring = 0xFF;
  cart_write(0x7EF6, 1);
  EXPECT_EQ(cart.mirroring, 0xFF);
  write_all({{0x7EF0, 0x80}, {0x7EF1, 0x00}});
  EXPECT_EQ(nametable_address(0x2005), 0x405);
  EXPECT_EQ(nametable_address(0x2405), 0x405);
  EXPECT_EQ(nametable_address(0x2805), 0x005);
  EXPECT_EQ(nametable_address(0x2C05), 0x005);
  write_all({{0x7EF0, 0x00}, {0x7EF1, 0x80}});
  EXPECT_EQ(nametable_address(0x2005), 0x005);
  EXPECT_EQ(nametable_address(0x2C05), 0x405);
}

// -1 stands for no answer from the cartridge, so a read from locked or unmapped space can be told
// apart from any stored byte.
int read_cpu(u16 address) {
  u8 value = 0x5C;
  return cart_read(address, value) ? value : -1;
}

// The X1-005 has 128 bytes at $7F00, readable and writable only after 0xA3 goes to $7EF8 or $7EF9.
TEST(TaitoX1, X1005RamAt7F00WhileUnlocked) {
  load(taito(80));
  ASSERT_EQ(cart.wram_size, 128u);
  cart_write(0x7F05, 0x42);
  EXPECT_EQ(read_cpu(0x7F05), -1);
  cart_write(0x7EF8, 0xA3);
  EXPECT_EQ(read_cpu(0x7F05), 0);  // the locked write did not store
  cart_write(0x7F05, 0x42);
  EXPECT_EQ(read_cpu(0x7F05), 0x42);
  // The 128 bytes repeat across $7F00-$7FFF, so $7F85 reads the byte written at $7F05.
  EXPECT_EQ(read_cpu(0x7F85), 0x42);  // 128 bytes, twice
  EXPECT_EQ(cart_peek(0x7F85), 0x42);
  cart_write(0x6005, 0x99);
  EXPECT_EQ(read_cpu(0x6005), -1);
  EXPECT_EQ(read_cpu(0x7F05), 0x42);
  cart_write(0x7EF9, 0xA2);  // the other address of the same register
  EXPECT_EQ(read_cpu(0x7F05), -1);
  EXPECT_EQ(cart_peek(0x7F05), -1);
}

// The X1-017 has three RAM parts of 2, 2 and 1 KiB (5120 bytes), each with its own enable address
// and unlock value.
TEST(TaitoX1, X1017RamPartsEachWithItsUnlock) {
  struct Part {
    u16 enable_address;
    u8 unlock;
    u16 first, last;
  };
  const Part parts[] = {{0x7EF7, 0xCA, 0x6000, 0x67FF}, {0x7EF8, 0x69, 0x6800, 0x6FFF}, {0x7EF9, 0x84, 0x7000, 0x73FF}};
  for (const u16 mapper : {u16(82), u16(552)}) {
    SCOPED_TRACE(mapper);
    load({.mapper = mapper, .prg_16k = 16, .chr_8k = 32});
    ASSERT_EQ(cart.wram_size, 5120u);
    for (const Part& unlocked : parts) {
      SCOPED_TRACE(unlocked.first);
      // Every other enable gets 0, so only the part under test is open.
      for (const Part& p : parts) cart_write(p.enable_address, &p == &unlocked ? unlocked.unlock : 0);
      for (const Part& p : parts) {
        const bool on = &p == &unlocked;
        cart_write(p.first, 0x11);
        cart_write(p.last, 0x22);
        EXPECT_EQ(read_cpu(p.first), on ? 0x11 : -1);
        EXPECT_EQ(read_cpu(p.last), on ? 0x22 : -1);
      }
      EXPECT_EQ(read_cpu(0x7400), -1);
    }
    // The bytes written while each part was open must still be there once all three are unlocked
    // together.
    for (const Part& p : parts) cart_write(p.enable_address, p.unlock);
    EXPECT_EQ(read_cpu(0x6000), 0x11);
    EXPECT_EQ(read_cpu(0x73FF), 0x22);
    cart_write(0x7400, 0x33);  // past the RAM: nothing answers
    EXPECT_EQ(read_cpu(0x7400), -1);
    EXPECT_EQ(read_cpu(0x6000), 0x11);
  }
}

}  // namespace
}  // namespace tw
