// MMC1: the serial port, PRG and CHR modes, mirroring, and the SxROM wirings that route CHR
// register bits to PRG A18 and the work RAM lines.
#include <gtest/gtest.h>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/bus.h"
#include "machine/machine.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

using test::BoardImage;
using test::Pages;

// The four port addresses pick the target register by the range of the fifth write. The kRam codes
// are the prg_ram header values that the tests pair with 8, 16 and 32 KiB.
constexpr u32 KiB = 1024;
constexpr u16 kCtrl = 0x8000, kChr0 = 0xA000, kChr1 = 0xC000, kPrg = 0xE000;
constexpr u8 kRam8k = 0x07, kRam16k = 0x08, kRam32k = 0x09;

// Starts the cycle count at a known value, so every port_write lands two cycles after the one
// before it.
void load_mmc1(const BoardImage& b) {
  test::load(b);
  hw.cycles = 1000;
}

// SNROM-like: 256 KiB PRG, 8 KiB CHR RAM, 8 KiB work RAM.
BoardImage snrom(u16 mapper = 1, u8 submapper = 0) {
  // chr_8k = 0 with chr_ram set makes CHR all RAM.
  return {.mapper = mapper, .submapper = submapper, .prg_16k = 16, .chr_8k = 0, .prg_ram = kRam8k, .chr_ram = 0x07};
}

// Each write two cycles after the last, as separate store instructions make them.
void port_write(u16 address, u8 value) {
  // The board drops a write on the cycle right after the previous one, so back-to-back writes must
  // be at least two cycles apart.
  hw.cycles += 2;
  cart_write(address, value);
}

void serial_write(u16 address, u8 value) {
  // Sends bit 0 first. The fifth write's address decides which register takes the five bits.
  for (int bit = 0; bit < 5; ++bit) port_write(address, (value >> bit) & 1);
}

TEST(Mmc1, PowerOnFixesTheLastBankAtC000) {
  load_mmc1(snrom());
  // ctrl 0x0C is PRG mode 3: the switchable bank 0 is at $8000, and the last of the 16 banks
  // (pages 60-63) is at $C000.
  EXPECT_EQ(cart.regs.ctrl, 0x0C);
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 60, 61, 62, 63}));
  EXPECT_EQ(cart.mirroring, 2);
}

TEST(Mmc1, AWriteOnTheNextCycleIsIgnored) {
  load_mmc1(snrom());
  hw.cycles = 5000;
  cart_write(kPrg, 1);
  EXPECT_EQ(cart.regs.shift_count, 1);
  // Cycle 5001 directly follows 5000, so this bit is dropped. Cycle 5003 is accepted.
  hw.cycles = 5001;
  cart_write(kPrg, 1);
  EXPECT_EQ(cart.regs.shift_count, 1);
  hw.cycles = 5003;
  cart_write(kPrg, 1);
  EXPECT_EQ(cart.regs.shift_count, 2);
  // A reset is taken; the write right after it is not.
  hw.cycles = 5010;
  cart_write(kCtrl, 0x80);
  hw.cycles = 5011;
  cart_write(kPrg, 1);
  EXPECT_EQ(cart.regs.shift_count, 0);
}

TEST(Mmc1, ResetClearsTheShiftAndForcesPrgMode3) {
  load_mmc1(snrom());
  serial_write(kCtrl, 0x02);  // PRG mode 0, vertical
  port_write(kPrg, 1);
  port_write(kPrg, 1);
  // Reset ORs 0x0C into ctrl: 0x02 becomes 0x0E and keeps the mirroring bits. It also discards the
  // two bits already shifted in.
  port_write(kCtrl, 0x80);
  EXPECT_EQ(cart.regs.ctrl, 0x0E);
  EXPECT_EQ(cart.regs.shift, 0);
  EXPECT_EQ(cart.regs.shift_count, 0);
  serial_write(kPrg, 5);
  EXPECT_EQ(cart.regs.prg, 5);
}

TEST(Mmc1, PrgModes) {
  struct Case {
    u8 ctrl, prg;
    Pages pages;
  };
  // ctrl bits 2-3 pick the mode. Modes 0 and 1 use bank 5 >> 1 = 2 as 32 KiB (pages 16-23). Mode 2
  // fixes bank 0 low, and mode 3 fixes bank 15 high.
  const Case cases[] = {
      {0x00, 5, {16, 17, 18, 19, 20, 21, 22, 23}},  // 32 KiB: bank 5 >> 1
      {0x04, 5, {16, 17, 18, 19, 20, 21, 22, 23}},
      {0x08, 5, {0, 1, 2, 3, 20, 21, 22, 23}},      // $8000 fixed to bank 0
      {0x0C, 5, {20, 21, 22, 23, 60, 61, 62, 63}},  // $C000 fixed to bank 15
  };
  load_mmc1(snrom());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ctrl);
    serial_write(kCtrl, c.ctrl);
    serial_write(kPrg, c.prg);
    EXPECT_EQ(test::prg_pages(), c.pages);
  }
}

TEST(Mmc1, ChrModesAndMirroring) {
  // In 8 KiB mode, chr0 5 >> 1 = 2 gives 1 KiB pages 16-23. In 4 KiB mode (ctrl bit 4), chr0 5
  // gives pages 20-23 and chr1 9 gives pages 36-39.
  load_mmc1({.mapper = 1, .prg_16k = 8, .chr_8k = 16});
  serial_write(kChr0, 5);
  serial_write(kChr1, 9);
  EXPECT_EQ(test::chr_pages(), (Pages{16, 17, 18, 19, 20, 21, 22, 23}));  // 8 KiB: chr0 >> 1
  serial_write(kCtrl, 0x10);
  EXPECT_EQ(test::chr_pages(), (Pages{20, 21, 22, 23, 36, 37, 38, 39}));
  // ctrl low bits 0, 1, 2 and 3 map to mirroring 2, 3, 1 and 0.
  const u8 mirroring_of[4] = {2, 3, 1, 0};
  for (u8 low = 0; low < 4; ++low) {
    serial_write(kCtrl, u8(0x0C | low));
    EXPECT_EQ(cart.mirroring, mirroring_of[low]);
  }
}

TEST(Mmc1, Submapper7KeepsTheHeaderMirroring) {
  BoardImage b = snrom(1, 7);
  // ctrl 0x0F would select mirroring 0, but with submapper 7 the header's flags6 value stays in
  // force.
  b.flags6 = 1;
  load_mmc1(b);
  serial_write(kCtrl, 0x0F);
  EXPECT_EQ(cart.mirroring, 1);
}

TEST(Mmc1, SuromPrgHalfFollowsTheChrRegisterInUse) {
  // 512 KiB PRG. ctrl 0x1C gives 4 KiB CHR and PRG mode 3. chr1 bit 4 selects the upper 256 KiB;
  // chr0 leaves it clear.
  load_mmc1({.mapper = 1, .prg_16k = 32, .chr_8k = 0, .prg_ram = kRam8k, .chr_ram = 0x07});
  serial_write(kCtrl, 0x1C);  // 4 KiB CHR, PRG mode 3
  serial_write(kChr0, 0x00);
  serial_write(kChr1, 0x10);
  // The PPU address decides which CHR register drives PRG A18. The nametable fetch at $23C0 brings
  // back the chr0 half.
  cart_ppu_bus(0x0FF0);
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 60, 61, 62, 63}));
  cart_ppu_bus(0x1FF0);  // the PPU fetches through chr1: PRG A18 set
  EXPECT_EQ(test::prg_pages(), (Pages{64, 65, 66, 67, 124, 125, 126, 127}));
  cart_ppu_bus(0x23C0);
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 60, 61, 62, 63}));
  EXPECT_TRUE(cart.wram_readable);  // more than 256 KiB: bit 4 is no RAM enable
}

TEST(Mmc1, WorkRamBankFromTheChrRegister) {
  struct Case {
    const char* name;
    BoardImage image;
    u8 chr0;
    u32 offset;
  };
  // The expected offset is the RAM bank times 8 KiB: SXROM 0x0C gives bank 3 = 24 KiB, SOROM 0x08
  // gives bank 1, and SZROM 0x10 gives bank 1.
  const Case cases[] = {
      {"SXROM bits 2-3",
       {.mapper = 1, .prg_16k = 16, .chr_8k = 0, .prg_ram = kRam32k, .chr_ram = 0x07},
       0x0C,
       24 * KiB},
      {"SOROM bit 3", {.mapper = 1, .prg_16k = 16, .chr_8k = 0, .prg_ram = kRam16k, .chr_ram = 0x07}, 0x08, 8 * KiB},
      {"SOROM bit 2 is no RAM line",
       {.mapper = 1, .prg_16k = 16, .chr_8k = 0, .prg_ram = kRam16k, .chr_ram = 0x07},
       0x04,
       0},
      {"SZROM bit 4", {.mapper = 1, .prg_16k = 16, .chr_8k = 8, .prg_ram = kRam16k}, 0x10, 8 * KiB},
      {"SZROM bit 3 is CHR", {.mapper = 1, .prg_16k = 16, .chr_8k = 8, .prg_ram = kRam16k}, 0x08, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_mmc1(c.image);
    serial_write(kChr0, c.chr0);
    EXPECT_EQ(cart.wram_offset, c.offset);
    // A CPU write at $6010 must land 0x10 bytes into the selected bank.
    cart_write(0x6010, 0x5A);
    EXPECT_EQ(cart.wram[c.offset + 0x10], 0x5A);
  }
}

// 512 KiB PRG with 32 KiB of battery RAM, in 8 KiB CHR mode: CHR register bits 2-3 choose the RAM
// bank in either PRG half (bit 4), and PRG register bit 4 protects every bank.
TEST(Mmc1, SxromRamBanksInTheUpperPrgHalf) {
  // The comment above gives this image 32 KiB of battery RAM. Cycles are set again after power_on
  // so the serial writes start from a known count.
  load_mmc1({.mapper = 1, .prg_16k = 32, .chr_8k = 0, .prg_ram = 0x90, .chr_ram = 0x07, .flags6 = 0x02});
  power_on(0);
  hw.cycles = 1000;
  serial_write(kCtrl, 0x0C);
  for (u8 bank = 0; bank < 4; ++bank) {
    // Bit 4 keeps PRG in the upper half, and bits 2-3 pick the RAM bank. Each bank is tagged with
    // its own byte 0xA0 + bank.
    serial_write(kChr0, u8(0x10 | bank << 2));
    tw::write(0x6000, u8(0xA0 + bank));
  }
  for (u8 bank = 0; bank < 4; ++bank) {
    SCOPED_TRACE(int(bank));
    serial_write(kChr0, u8(0x10 | bank << 2));
    // Page 124 is the last 16 KiB bank of 512 KiB, which mode 3 fixes at $C000.
    EXPECT_EQ(test::prg_pages()[4], 124u);
    EXPECT_EQ(tw::read(0x6000), 0xA0 + bank);
    // Writing 0x55 with PRG bit 4 set must not reach RAM, whichever bank is selected. Reading
    // after the bit is cleared still shows the tag.
    serial_write(kPrg, 0x10);
    tw::write(0x6000, 0x55);
    serial_write(kPrg, 0x00);
    EXPECT_EQ(tw::read(0x6000), 0xA0 + bank);
  }
}

TEST(Mmc1, WorkRamDisable) {
  struct Case {
    const char* name;
    BoardImage image;
    u16 address;
    u8 value;
    bool enabled;
  };
  const Case cases[] = {
      {"prg bit 4", snrom(), kPrg, 0x10, false},
      {"prg bit 4 ignored by MMC1A", snrom(155), kPrg, 0x10, true},
      {"prg bit 4 ignored by submapper 3", snrom(1, 3), kPrg, 0x10, true},
      {"SNROM chr bit 4", snrom(), kChr0, 0x10, false},
      {"32 KiB RAM: chr bit 4 is no enable",
       {.mapper = 1, .prg_16k = 16, .chr_8k = 0, .prg_ram = kRam32k, .chr_ram = 0x07},
       kChr0,
       0x10,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load_mmc1(c.image);
    serial_write(c.address, c.value);
    EXPECT_EQ(cart.wram_readable, c.enabled);
    EXPECT_EQ(cart.wram_writable, c.enabled);
  }
}

TEST(Mmc1, Mmc1aPrgBit4ChoosesTheFixedHalf) {
  struct Case {
    u16 mapper;
    u8 submapper, ctrl, prg;
    Pages pages;
  };
  // The fixed bank follows bit 3 of the switchable bank. 0x12 selects bank 2 and fixes 7, while
  // 0x1A selects 10 and fixes 15; in mode 2, bank 8 is fixed low. Plain MMC1 always fixes 15.
  const Case cases[] = {
      {155, 0, 0x0C, 0x12, {8, 9, 10, 11, 28, 29, 30, 31}},    // high = 7
      {155, 0, 0x0C, 0x1A, {40, 41, 42, 43, 60, 61, 62, 63}},  // high = 15
      {155, 0, 0x08, 0x1A, {32, 33, 34, 35, 40, 41, 42, 43}},  // low = 8
      {1, 3, 0x0C, 0x12, {8, 9, 10, 11, 28, 29, 30, 31}},
      {1, 0, 0x0C, 0x12, {8, 9, 10, 11, 60, 61, 62, 63}},  // plain MMC1: bank 15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mapper << "/" << int(c.submapper) << " prg " << int(c.prg));
    load_mmc1(snrom(c.mapper, c.submapper));
    serial_write(kCtrl, c.ctrl);
    serial_write(kPrg, c.prg);
    EXPECT_EQ(test::prg_pages(), c.pages);
  }
}

TEST(Mmc1, Submapper5KeepsTheFirst32KiB) {
  // 32 KiB PRG. Even with mode 2 and bank 1 selected, the pages stay 0-7.
  load_mmc1({.mapper = 1, .submapper = 5, .prg_16k = 2, .chr_8k = 1});
  serial_write(kCtrl, 0x08);
  serial_write(kPrg, 1);
  EXPECT_EQ(test::prg_pages(), (Pages{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The PPU may run behind the clock only while the A12 watch switches no PRG or work-RAM line.
TEST(Mmc1, PpuRunsBehindOnlyWhileA12SwitchesNoLine) {
  struct Case {
    const char* name;
    u8 ctrl, chr0, chr1;
    bool hidden;
  };
  // Timing can be hidden when both 4 KiB registers agree on bits 2-4. For example, 0x01 and 0x02
  // agree on those bits, while 0x00 and 0x04 differ in bit 2.
  const Case cases[] = {
      {"8 KiB CHR mode", 0x0C, 0x00, 0x10, true},
      {"4 KiB mode, registers agree on bits 2-4", 0x1C, 0x01, 0x02, true},
      {"4 KiB mode, bit 2 differs", 0x1C, 0x00, 0x04, false},
      {"4 KiB mode, bit 4 differs", 0x1C, 0x10, 0x00, false},
  };
  for (const Case& c : cases) {
    load_mmc1(snrom());
    serial_write(kCtrl, c.ctrl);
    serial_write(kChr0, c.chr0);
    serial_write(kChr1, c.chr1);
    EXPECT_EQ(board_hides_ppu_timing(), c.hidden) << c.name;
  }
}

}  // namespace
}  // namespace tw
