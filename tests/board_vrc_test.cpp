// Konami VRC1, VRC2, VRC3, VRC4, VRC6 and VRC7: the register decoding of every wiring, bank
// windows, mirroring, work RAM rules, the IRQ counters and their state across a save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "run/frame_loop.h"
#include "tests/board_test_image.h"
#include "tests/testrom_runner.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;
using test::load;

constexpr u8 kRam8k = 0x07;
constexpr u8 kRam2k = 0x05;
constexpr u8 kVertical = 1, kHorizontal = 0, kLower = 2, kUpper = 3;

// 8 KiB banks as the 4 KiB pages of the windows.
Pages prg8(u32 a, u32 b, u32 c, u32 d) {
  return {a * 2, a * 2 + 1, b * 2, b * 2 + 1, c * 2, c * 2 + 1, d * 2, d * 2 + 1};
}

// The byte a CPU read of $4020-$7FFF sees with the given open-bus value, or -1 when nothing drives it.
int read(u16 address, u8 open_bus = 0xEE) {
  u8 value = open_bus;
  return cart_read(address, value) ? value : -1;
}

// Runs CPU cycles from `first` to `last` and returns the first one after which the IRQ is up, or 0.
u64 irq_cycle(u64 first, u64 last) {
  for (u64 c = first; c <= last; ++c) {
    hw.cycles = c;
    cart_cpu_cycle();
    if (cart_irq()) return c;
  }
  return 0;
}

// The cartridge record as a save state stores it.
std::vector<u8> cart_state() {
  std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());
  return image;
}

// A register write at a known CPU cycle (the IRQ counters start one cycle after it).
void write_at(u64 cycle, u16 address, u8 value) {
  hw.cycles = cycle;
  cart_write(address, value);
}

// ---- VRC2 and VRC4 ------------------------------------------------------------------------------

// Where each register index 0-3 sits within a $1000 page, by board and submapper.
struct Wiring {
  u16 mapper;
  u8 submapper;
  bool vrc2;
  u16 offset[4];
};

constexpr Wiring kWirings[] = {
    {21, 1, false, {0x00, 0x02, 0x04, 0x06}},                                           // VRC4a: A1, A2
    {21, 2, false, {0x00, 0x40, 0x80, 0xC0}},                                           // VRC4c: A6, A7
    {21, 0, false, {0x00, 0x02, 0x04, 0x06}},                                           // both pairs
    {21, 0, false, {0x00, 0x40, 0x80, 0xC0}}, {22, 0, true, {0x00, 0x02, 0x01, 0x03}},  // VRC2a: A1, A0
    {23, 1, false, {0x00, 0x01, 0x02, 0x03}},                                           // VRC4f: A0, A1
    {23, 2, false, {0x00, 0x04, 0x08, 0x0C}},                                           // VRC4e: A2, A3
    {23, 0, false, {0x00, 0x01, 0x02, 0x03}}, {23, 0, false, {0x00, 0x04, 0x08, 0x0C}},
    {23, 3, true, {0x00, 0x01, 0x02, 0x03}},   // VRC2b
    {25, 1, false, {0x00, 0x02, 0x01, 0x03}},  // VRC4b: A1, A0
    {25, 2, false, {0x00, 0x08, 0x04, 0x0C}},  // VRC4d: A3, A2
    {25, 0, false, {0x00, 0x02, 0x01, 0x03}}, {25, 0, false, {0x00, 0x08, 0x04, 0x0C}},
    {25, 3, true, {0x00, 0x02, 0x01, 0x03}},  // VRC2c
};

// 256 KiB PRG (32 banks of 8 KiB), 512 KiB CHR ROM (512 pages, for the ninth CHR bit).
BoardImage vrc(const Wiring& w, u8 prg_ram = kRam8k) {
  return {.mapper = w.mapper, .submapper = w.submapper, .prg_16k = 16, .chr_8k = 64, .prg_ram = prg_ram};
}

u16 at(const Wiring& w, u16 page, u8 index) { return u16(page | w.offset[index]); }

testing::Message describe(const Wiring& w) {
  return testing::Message() << "board " << w.mapper << " submapper " << int(w.submapper) << " index 1 at +"
                            << w.offset[1];
}

TEST(Vrc2Vrc4, EveryIndexOfEveryWiringReachesItsRegister) {
  for (const Wiring& w : kWirings) {
    for (u8 index = 0; index < 4; ++index) {
      SCOPED_TRACE(describe(w) << " index " << int(index));
      load(vrc(w));
      cart_write(at(w, 0xC000, index), 0x0A);  // $C000: CHR registers 2 and 3, a nibble per index
      const u16 nibble = (index & 1) ? 0xA0 : 0x0A;
      EXPECT_EQ(cart.regs.vrc_chr[2], index < 2 ? nibble : 0);
      EXPECT_EQ(cart.regs.vrc_chr[3], index < 2 ? 0 : nibble);
    }
  }
}

TEST(Vrc2Vrc4, LinesOutsideTheWiringAreNotDecoded) {
  struct Case {
    u16 mapper;
    u8 submapper;
    u16 address;
    u8 index;
  };
  const Case cases[] = {
      {23, 0, 0xB001, 1}, {23, 0, 0xB004, 1},  // submapper 0 ORs both pairs
      {23, 0, 0xB006, 3}, {23, 1, 0xB004, 0}, {23, 2, 0xB001, 0}, {23, 3, 0xB00C, 0}, {21, 1, 0xB040, 0},
      {21, 2, 0xB002, 0}, {21, 0, 0xB082, 3}, {25, 0, 0xB001, 2}, {25, 0, 0xB004, 2}, {25, 1, 0xB008, 0},
      {25, 2, 0xB002, 0}, {22, 0, 0xB004, 0}, {22, 0, 0xB008, 0},  // VRC2a has one pair only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "board " << c.mapper << " submapper " << int(c.submapper) << " at " << std::hex
                                    << c.address);
    load({.mapper = c.mapper, .submapper = c.submapper, .prg_16k = 16, .chr_8k = 64});
    cart_write(c.address, 0x05);
    const u16 expected[2] = {u16(c.index == 0   ? 0x05
                                 : c.index == 1 ? 0x50
                                                : 0),
                             u16(c.index == 2   ? 0x05
                                 : c.index == 3 ? 0x50
                                                : 0)};
    EXPECT_EQ(cart.regs.vrc_chr[0], expected[0]);
    EXPECT_EQ(cart.regs.vrc_chr[1], expected[1]);
  }
}

TEST(Vrc2Vrc4, PrgBanksAndTheVrc4Swap) {
  for (const Wiring& w : kWirings) {
    SCOPED_TRACE(describe(w));
    load(vrc(w));
    EXPECT_EQ(test::prg_pages(), prg8(0, 1, 30, 31));
    cart_write(at(w, 0x8000, 3), 0x25);  // five bits, any index
    cart_write(at(w, 0xA000, 2), 0x07);
    EXPECT_EQ(test::prg_pages(), prg8(5, 7, 30, 31));
    cart_write(at(w, 0x9000, 2), 0x02);  // VRC4: PRG swap; VRC2: the mirroring register
    EXPECT_EQ(test::prg_pages(), w.vrc2 ? prg8(5, 7, 30, 31) : prg8(30, 7, 5, 31));
    cart_write(at(w, 0x8000, 0), 0x03);
    EXPECT_EQ(test::prg_pages(), w.vrc2 ? prg8(3, 7, 30, 31) : prg8(30, 7, 3, 31));
  }
}

TEST(Vrc2Vrc4, ChrBanksTakeTwoNibbles) {
  const u8 low[8] = {0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};  // bits 4-7 ignored
  const u8 high[8] = {0x1F, 0x01, 0x12, 0x0F, 0x10, 0x05, 0x1A, 0x00};
  for (const Wiring& w : kWirings) {
    SCOPED_TRACE(describe(w));
    load(vrc(w));
    Pages expected{};
    for (u8 s = 0; s < 8; ++s) {
      const u16 page = u16(0xB000 + (s / 2) * 0x1000);
      cart_write(at(w, page, u8((s % 2) * 2)), low[s]);
      cart_write(at(w, page, u8((s % 2) * 2 + 1)), high[s]);
      const u16 bank = u16(((high[s] & (w.vrc2 ? 0x0F : 0x1F)) << 4) | (low[s] & 0x0F));
      EXPECT_EQ(cart.regs.vrc_chr[s], bank);
      expected[s] = w.mapper == 22 ? bank >> 1u : bank;  // VRC2a drops CHR A10
    }
    EXPECT_EQ(test::chr_pages(), expected);
  }
}

TEST(Vrc2Vrc4, Mirroring) {
  const u8 vrc4[4] = {kVertical, kHorizontal, kLower, kUpper};
  const u8 vrc2[4] = {kVertical, kHorizontal, kVertical, kHorizontal};
  for (const Wiring& w : kWirings) {
    SCOPED_TRACE(describe(w));
    load(vrc(w));
    for (u8 value = 0; value < 4; ++value) {
      cart_write(at(w, 0x9000, 0), value);
      EXPECT_EQ(cart.mirroring, w.vrc2 ? vrc2[value] : vrc4[value]);
    }
    cart_write(at(w, 0x9000, 1), 0);  // VRC2 decodes no index here; VRC4 has nothing at index 1
    EXPECT_EQ(cart.mirroring, w.vrc2 ? kVertical : kUpper);
  }
}

TEST(Vrc2Vrc4, WorkRamOnVrc2AlwaysOnVrc4ByItsEnable) {
  for (const Wiring& w : kWirings) {
    SCOPED_TRACE(describe(w));
    load(vrc(w));
    cart_write(0x6123, 0x5A);
    EXPECT_EQ(read(0x6123), w.vrc2 ? 0x5A : -1);
    cart_write(at(w, 0x9000, 2), 0x01);
    cart_write(0x7FFF, 0xA5);
    EXPECT_EQ(read(0x7FFF), 0xA5);
    EXPECT_EQ(read(0x6123), w.vrc2 ? 0x5A : 0x00);  // the VRC4 lost the first write
    cart_write(at(w, 0x9000, 2), 0x00);
    EXPECT_EQ(read(0x7FFF), w.vrc2 ? 0xA5 : -1);
  }
}

TEST(Vrc2Vrc4, Vrc4With2KiBLeavesTheUpperHalfUndecoded) {
  load(vrc(kWirings[0], kRam2k));
  cart_write(0x9004, 0x01);
  cart_write(0x6001, 0x11);
  cart_write(0x7001, 0x22);  // ignored
  EXPECT_EQ(read(0x6001), 0x11);
  EXPECT_EQ(read(0x6801), 0x11);  // 2 KiB repeat through $6000-$6FFF
  EXPECT_EQ(read(0x7001), -1);
  EXPECT_EQ(cart_peek(0x7001), -1);

  load(vrc(kWirings[9], kRam2k));  // a VRC2 with 2 KiB keeps the whole window
  cart_write(0x7001, 0x22);
  EXPECT_EQ(read(0x7001), 0x22);
}

TEST(Vrc2Vrc4, Vrc2WithoutWorkRamLatchesBit0) {
  for (const Wiring& w : kWirings) {
    if (!w.vrc2) continue;
    SCOPED_TRACE(describe(w));
    load(vrc(w, 0));
    ASSERT_EQ(cart.wram_size, 0u);
    EXPECT_EQ(read(0x6000, 0xF0), 0xF0);
    cart_write(0x6FFF, 0xAB);
    EXPECT_EQ(cart.regs.latch, 1);
    EXPECT_EQ(read(0x6000, 0xF0), 0xF1);  // bits 1-7 stay open bus
    EXPECT_EQ(read(0x6ABC, 0x00), 0x01);
    EXPECT_EQ(read(0x7000, 0xF0), -1);
    cart_write(0x7000, 0x00);  // $7000-$7FFF is not the latch
    EXPECT_EQ(cart.regs.latch, 1);
    cart_write(0x6000, 0xFE);
    EXPECT_EQ(read(0x6000, 0xFF), 0xFE);
  }
}

TEST(Vrc2Vrc4, IrqRegistersOnVrc4OnlyAndTheVrc2HasNoCounter) {
  for (const Wiring& w : kWirings) {
    SCOPED_TRACE(describe(w));
    load(vrc(w));
    EXPECT_EQ(cart.cpu_clock, w.vrc2 ? 0 : 1);
    EXPECT_EQ(cart.regs.irq_prescaler, 341);
    cart_write(at(w, 0xF000, 0), 0xFE);      // low nibble
    cart_write(at(w, 0xF000, 1), 0xFF);      // high nibble
    write_at(1000, at(w, 0xF000, 2), 0x06);  // cycle mode, enabled
    if (w.vrc2) {
      EXPECT_EQ(cart.regs.irq_latch, 0);
      EXPECT_EQ(cart.regs.irq_enable, 0);
      continue;
    }
    EXPECT_EQ(cart.regs.irq_latch, 0xFE);
    EXPECT_EQ(irq_cycle(1001, 1100), 1003u);  // the write's next cycle is skipped: FE, FF, overflow
    cart_write(at(w, 0xF000, 3), 0);
    EXPECT_FALSE(cart_irq());
    EXPECT_EQ(cart.regs.irq_enable, 0);  // mode bit 0 was clear
  }
}

TEST(VrcIrq, ScanlineModeCountsThroughThePrescaler) {
  load(vrc(kWirings[0]));
  cart_write(0xF000, 0x0D);
  cart_write(0xF002, 0x0F);  // latch $FD: three clocks to the overflow
  write_at(1000, 0xF004, 0x02);
  // Clocks after 114, 228 and 341 counted cycles; counting starts at 1002.
  EXPECT_EQ(irq_cycle(1001, 2000), 1002u + 340);
  EXPECT_EQ(cart.regs.irq_counter, 0xFD);
}

TEST(VrcIrq, ControlAndAcknowledge) {
  load(vrc(kWirings[0]));
  auto& r = cart.regs;
  cart_write(0xF000, 0x0E);
  cart_write(0xF002, 0x0F);
  r.irq_counter = 0x33;
  write_at(1000, 0xF004, 0x05);  // enable clear: the counter keeps its value
  EXPECT_EQ(r.irq_enable, 0);
  EXPECT_EQ(r.irq_mode, 5);
  EXPECT_EQ(r.irq_counter, 0x33);
  EXPECT_EQ(irq_cycle(1001, 1400), 0u);

  write_at(2000, 0xF004, 0x07);  // enable with mode bit 0: the acknowledge keeps it enabled
  EXPECT_EQ(r.irq_counter, 0xFE);
  EXPECT_EQ(r.last_write_cycle, 2001u);
  EXPECT_EQ(irq_cycle(2001, 2100), 2003u);
  cart_write(0xF006, 0);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(r.irq_enable, 1);
  EXPECT_EQ(irq_cycle(2004, 2400), 2004u + 1);  // from the reloaded $FE: FF, overflow

  r.irq_prescaler = 17;
  write_at(3000, 0xF004, 0x02);  // a control write clears the IRQ and restarts the prescaler
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(r.irq_prescaler, 341);
}

// ---- VRC1 ---------------------------------------------------------------------------------------

TEST(Vrc1, BanksAndMirroring) {
  load({.mapper = 75, .prg_16k = 8, .chr_8k = 16});  // 16 PRG banks, 32 CHR banks of 4 KiB
  EXPECT_EQ(test::prg_pages(), prg8(0, 0, 0, 15));
  EXPECT_EQ(cart.mirroring, kVertical);
  cart_write(0x8FFF, 0x13);
  cart_write(0xA000, 0x05);
  cart_write(0xC123, 0x09);
  cart_write(0xB000, 0x01);  // not decoded
  cart_write(0xD000, 0x01);
  EXPECT_EQ(test::prg_pages(), prg8(3, 5, 9, 15));
  cart_write(0xE000, 0x1A);  // four bits
  cart_write(0xF000, 0x04);
  EXPECT_EQ(test::chr_pages(), (Pages{40, 41, 42, 43, 16, 17, 18, 19}));
  cart_write(0x9000, 0x07);  // horizontal; bit 1 and bit 2 are the CHR banks' fifth bits
  EXPECT_EQ(cart.mirroring, kHorizontal);
  EXPECT_EQ(test::chr_pages(), (Pages{104, 105, 106, 107, 80, 81, 82, 83}));
  cart_write(0x9000, 0x04);
  EXPECT_EQ(cart.mirroring, kVertical);
  EXPECT_EQ(test::chr_pages(), (Pages{40, 41, 42, 43, 80, 81, 82, 83}));
}

// ---- VRC3 ---------------------------------------------------------------------------------------

TEST(Vrc3, PrgAndLatchNibbles) {
  load({.mapper = 73, .prg_16k = 8, .chr_8k = 0, .prg_ram = kRam8k, .chr_ram = 0x07});
  EXPECT_EQ(test::prg_pages(), prg8(0, 1, 14, 15));
  cart_write(0xF000, 0x0D);  // three bits
  cart_write(0xE000, 0x02);  // not decoded
  EXPECT_EQ(test::prg_pages(), prg8(10, 11, 14, 15));
  cart_write(0x8000, 0xF1);
  cart_write(0x9FFF, 0x02);
  cart_write(0xA000, 0x03);
  cart_write(0xB000, 0x04);
  EXPECT_EQ(cart.regs.irq_latch16, 0x4321);
}

TEST(Vrc3, SixteenAndEightBitCounting) {
  load({.mapper = 73, .prg_16k = 8, .chr_8k = 0, .prg_ram = kRam8k, .chr_ram = 0x07});
  auto& r = cart.regs;
  r.irq_latch16 = 0xFFFE;
  write_at(1000, 0xC000, 0x02);
  EXPECT_EQ(r.irq_counter16, 0xFFFE);
  EXPECT_EQ(irq_cycle(1001, 1100), 1003u);
  EXPECT_EQ(r.irq_counter16, 0xFFFE);
  cart_write(0xD000, 0);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(r.irq_enable, 0);

  r.irq_latch16 = 0x12FE;
  write_at(2000, 0xC000, 0x07);  // 8-bit mode, kept enabled by the acknowledge
  r.irq_latch16 = 0x34FD;
  EXPECT_EQ(irq_cycle(2001, 2100), 2003u);
  EXPECT_EQ(r.irq_counter16, 0x12FD);  // the high byte stays
  cart_write(0xD000, 0);
  EXPECT_EQ(r.irq_enable, 1);

  r.irq_latch16 = 0x12FF;
  write_at(3000, 0xC000, 0x02);  // 16 bits: $12FF carries on
  EXPECT_EQ(irq_cycle(3001, 3002), 0u);
  EXPECT_EQ(r.irq_counter16, 0x1300);
}

// ---- VRC6 ---------------------------------------------------------------------------------------

struct Vrc6Wiring {
  u16 mapper;
  u16 offset[4];
};
constexpr Vrc6Wiring kVrc6Wirings[] = {{24, {0, 1, 2, 3}}, {26, {0, 2, 1, 3}}};

constexpr u8 kVrc6Chr[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x77, 0x86};

void load_vrc6(const Vrc6Wiring& w, BoardImage b = {}) {
  b.mapper = w.mapper;
  if (!b.prg_16k) b.prg_16k = 16;
  load(b);
  for (u8 i = 0; i < 4; ++i) {
    cart_write(u16(0xD000 | w.offset[i]), kVrc6Chr[i]);
    cart_write(u16(0xE000 | w.offset[i]), kVrc6Chr[4 + i]);
  }
}

BoardImage vrc6_rom() { return {.prg_16k = 16, .chr_8k = 32, .prg_ram = kRam8k}; }

TEST(Vrc6, PrgBanksAndWorkRam) {
  for (const Vrc6Wiring& w : kVrc6Wirings) {
    SCOPED_TRACE(w.mapper);
    load_vrc6(w, vrc6_rom());
    EXPECT_EQ(test::prg_pages(), prg8(0, 1, 0, 31));
    EXPECT_EQ(cart.regs.ctrl, 0x20);
    cart_write(0x8003, 0x13);  // 16 KiB bank, four bits
    cart_write(0xC002, 0x25);  // 8 KiB bank, five bits
    EXPECT_EQ(test::prg_pages(), prg8(6, 7, 5, 31));
    cart_write(0x6000, 0x11);
    EXPECT_EQ(read(0x6000), -1);
    cart_write(u16(0xB000 | w.offset[3]), 0xA0);
    cart_write(0x6000, 0x22);
    EXPECT_EQ(read(0x6000), 0x22);
    cart_write(u16(0xB000 | w.offset[3]), 0x20);
    EXPECT_EQ(read(0x6000), -1);
  }
}

TEST(Vrc6, ChrModes) {
  struct Case {
    u8 ctrl;
    Pages chr;
  };
  const Case cases[] = {
      {0x20, {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x77, 0x86}},
      {0x21, {0x10, 0x11, 0x20, 0x21, 0x32, 0x33, 0x42, 0x43}},  // 2 KiB banks, A10 from the window
      {0x01, {0x10, 0x10, 0x21, 0x21, 0x32, 0x32, 0x43, 0x43}},  // 2 KiB banks, register's own A10
      {0x22, {0x10, 0x21, 0x32, 0x43, 0x54, 0x55, 0x64, 0x65}},
      {0x03, {0x10, 0x21, 0x32, 0x43, 0x54, 0x54, 0x65, 0x65}},
  };
  for (const Vrc6Wiring& w : kVrc6Wirings) {
    load_vrc6(w, vrc6_rom());
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "board " << w.mapper << " ctrl " << std::hex << int(c.ctrl));
      cart_write(u16(0xB000 | w.offset[3]), c.ctrl);
      EXPECT_EQ(test::chr_pages(), c.chr);
    }
  }
}

TEST(Vrc6, NametablePages) {
  // Registers 4-7 hold bit 0 = 0, 1, 1, 0.
  struct Case {
    u8 ctrl;
    u8 pages[4];
  };
  const Case cases[] = {
      {0x00, {1, 1, 0, 0}}, {0x06, {1, 1, 0, 0}}, {0x07, {1, 1, 0, 0}}, {0x26, {1, 1, 0, 0}}, {0x01, {0, 1, 1, 0}},
      {0x05, {0, 1, 1, 0}}, {0x21, {0, 1, 1, 0}}, {0x02, {1, 0, 1, 0}}, {0x03, {1, 0, 1, 0}}, {0x04, {1, 0, 1, 0}},
      {0x20, {0, 1, 0, 1}}, {0x27, {0, 1, 0, 1}},  // bit 0 from the quadrant's A10
      {0x23, {0, 0, 1, 1}}, {0x24, {0, 0, 1, 1}},  // from its A11
      {0x28, {0, 0, 0, 0}}, {0x2B, {1, 1, 1, 1}},
  };
  for (const Vrc6Wiring& w : kVrc6Wirings) {
    load_vrc6(w, vrc6_rom());
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "board " << w.mapper << " ctrl " << std::hex << int(c.ctrl));
      cart_write(u16(0xB000 | w.offset[3]), c.ctrl);
      for (u16 q = 0; q < 4; ++q) {
        EXPECT_EQ(nametable_address(u16(0x2005 + q * 0x400)), c.pages[q] * 0x400 + 5) << "quadrant " << q;
        EXPECT_EQ(nametable_address(u16(0x3005 + q * 0x400)), c.pages[q] * 0x400 + 5) << "quadrant " << q;
      }
    }
  }
}

TEST(Vrc6, NametablesFromChrMemory) {
  load_vrc6(kVrc6Wirings[0], vrc6_rom());
  u8 value = 0;
  EXPECT_FALSE(cart_nametable_read(0x2005, 0, value));
  cart_write(0xB003, 0x10);  // CHR nametables; quadrants 0-1 from register 6, 2-3 from register 7
  ASSERT_TRUE(cart_nametable_read(0x2405, 0, value));
  EXPECT_EQ(value, 0x77);
  ASSERT_TRUE(cart_nametable_read(0x2C05, 0, value));
  EXPECT_EQ(value, 0x86);
  EXPECT_TRUE(cart_nametable_write(0x2005, 0x5A));  // CHR ROM takes nothing, nametable RAM neither
  ASSERT_TRUE(cart_nametable_read(0x2005, 0, value));
  EXPECT_EQ(value, 0x77);

  load_vrc6(kVrc6Wirings[1], {.prg_16k = 16, .chr_8k = 0, .chr_ram = 0x07});  // 8 KiB CHR RAM
  cart_write(0xB003, 0x10);
  EXPECT_TRUE(cart_nametable_write(0x2005, 0x5A));
  EXPECT_EQ(cart.chr[(0x77 & 7) * 1024 + 5], 0x5A);
  ASSERT_TRUE(cart_nametable_read(0x2405, 0, value));
  EXPECT_EQ(value, 0x5A);
}

TEST(Vrc6, SoundRegistersReachOnlyTheSoundUnit) {
  load_vrc6(kVrc6Wirings[0], vrc6_rom());
  const std::vector<u8> before = cart_state();
  const Vrc6AudioState sound = cart.regs.vrc6_audio;
  for (u16 page : {0x9000, 0xA000, 0xB000})
    for (u16 index = 0; index < 4; ++index)
      if (page != 0xB000 || index != 3) cart_write(u16(page | index), 0x8F);
  EXPECT_EQ(cart.regs.vrc6_audio.ch_reg[8], 0x8F);
  EXPECT_EQ(cart.regs.vrc6_audio.control, 0x07);
  cart.regs.vrc6_audio = sound;
  EXPECT_EQ(cart_state(), before);
}

TEST(Vrc6, IrqRegistersFollowTheWiring) {
  for (const Vrc6Wiring& w : kVrc6Wirings) {
    SCOPED_TRACE(w.mapper);
    load_vrc6(w, vrc6_rom());
    EXPECT_EQ(cart.regs.irq_prescaler, 341);
    cart_write(u16(0xF000 | w.offset[0]), 0xFE);
    write_at(1000, u16(0xF000 | w.offset[1]), 0x06);
    EXPECT_EQ(irq_cycle(1001, 1100), 1003u);
    cart_write(u16(0xF000 | w.offset[2]), 0);
    EXPECT_FALSE(cart_irq());
  }
}

// ---- VRC7 ---------------------------------------------------------------------------------------

struct Vrc7Wiring {
  u8 submapper;
  u16 high;   // the register line
  u16 other;  // a line the submapper does not use (0: none)
};
constexpr Vrc7Wiring kVrc7Wirings[] = {{1, 0x08, 0x10}, {2, 0x10, 0x08}, {0, 0x08, 0}, {0, 0x10, 0}};

void load_vrc7(const Vrc7Wiring& w) {
  load({.mapper = 85, .submapper = w.submapper, .prg_16k = 16, .chr_8k = 32, .prg_ram = kRam8k});
}

TEST(Vrc7, BanksMirroringAndWorkRam) {
  for (const Vrc7Wiring& w : kVrc7Wirings) {
    SCOPED_TRACE(testing::Message() << "submapper " << int(w.submapper) << " line " << w.high);
    load_vrc7(w);
    EXPECT_EQ(test::prg_pages(), prg8(0, 1, 2, 31));
    cart_write(u16(0x8000 | w.other), 0x45);  // six bits
    cart_write(u16(0x8000 | w.high), 0x07);
    cart_write(u16(0x9000 | w.other), 0x09);
    EXPECT_EQ(test::prg_pages(), prg8(5, 7, 9, 31));
    Pages chr{};
    for (u8 i = 0; i < 8; ++i) {
      chr[i] = u32(0x80 + i * 9);
      cart_write(u16((0xA000 + (i / 2) * 0x1000) | ((i & 1) ? w.high : w.other)), u8(chr[i]));
    }
    EXPECT_EQ(test::chr_pages(), chr);
    const u8 mirroring[4] = {kVertical, kHorizontal, kLower, kUpper};
    for (u8 value = 0; value < 4; ++value) {
      cart_write(u16(0xE000 | w.other), value);
      EXPECT_EQ(cart.mirroring, mirroring[value]);
    }
    cart_write(0x6000, 0x11);
    EXPECT_EQ(read(0x6000), -1);
    cart_write(0xE000, 0x80);
    cart_write(0x6000, 0x22);
    EXPECT_EQ(read(0x6000), 0x22);
  }
}

TEST(Vrc7, A5WritesReachOnlyTheSoundDataPort) {
  for (const Vrc7Wiring& w : kVrc7Wirings) {
    SCOPED_TRACE(testing::Message() << "submapper " << int(w.submapper) << " line " << w.high);
    load_vrc7(w);
    const std::vector<u8> before = cart_state();
    const Vrc7AudioState sound = cart.regs.vrc7_audio;
    for (u16 page = 0x8000; page != 0; page = u16(page + 0x1000)) {
      cart_write(u16(page | 0x20), 0x3C);
      cart_write(u16(page | 0x20 | w.high), 0x3C);  // $9000: the sound data port, to register 0
    }
    cart_write(u16(0x9000 | w.high), 0x3C);  // the sound address port
    EXPECT_EQ(cart.regs.vrc7_audio.reg[0], 0x3C);
    EXPECT_EQ(cart.regs.vrc7_audio.address, 0x3C);
    cart.regs.vrc7_audio = sound;
    EXPECT_EQ(cart_state(), before);
  }
}

TEST(Vrc7, IrqRegisters) {
  for (const Vrc7Wiring& w : kVrc7Wirings) {
    SCOPED_TRACE(testing::Message() << "submapper " << int(w.submapper) << " line " << w.high);
    load_vrc7(w);
    EXPECT_EQ(cart.regs.irq_prescaler, 341);
    cart_write(u16(0xE000 | w.high), 0xFE);
    write_at(1000, u16(0xF000 | w.other), 0x06);
    EXPECT_EQ(irq_cycle(1001, 1100), 1003u);
    cart_write(u16(0xF000 | w.high), 0);
    EXPECT_FALSE(cart_irq());
  }
}

// ---- State ---------------------------------------------------------------------------------------

// A counter caught mid-count goes on from a stored cartridge image exactly as it would have.
TEST(VrcState, CountersResumeFromTheCartridgeImage) {
  struct Case {
    BoardImage image;
    u16 latch_address, control_address;
    u8 latch, control;
  };
  const Case cases[] = {
      {vrc(kWirings[0]), 0xF002, 0xF004, 0x0F, 0x02},  // VRC4: latch $F0, scanline mode
      {{.mapper = 73, .prg_16k = 8, .chr_8k = 0, .prg_ram = kRam8k, .chr_ram = 0x07}, 0xA000, 0xC000, 0x0F, 0x02},
      {{.mapper = 24, .prg_16k = 16, .chr_8k = 32}, 0xF000, 0xF001, 0xF9, 0x02},
      {{.mapper = 85, .prg_16k = 16, .chr_8k = 32}, 0xE008, 0xF000, 0xFA, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.mapper);
    load(c.image);
    cart_write(c.latch_address, c.latch);
    write_at(1000, c.control_address, c.control);
    ASSERT_EQ(irq_cycle(1001, 1500), 0u);
    std::vector<u8> image(kCartImageSize);
    store_cart_image(image.data());
    const u64 next = irq_cycle(1501, 200000);
    const std::vector<u8> after = cart_state();
    ASSERT_NE(next, 0u);
    cart.regs.irq_counter = cart.regs.irq_out = 0;
    cart.regs.irq_counter16 = 0;
    cart.regs.irq_prescaler = 0;
    load_cart_image(image.data());
    EXPECT_EQ(irq_cycle(1501, 200000), next);
    EXPECT_EQ(cart_state(), after);
  }
}

}  // namespace
}  // namespace tw
