// Bank windows, work RAM, nametable mapping, the shared IRQ counters, hash step and state text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "persist/battery_save.h"
#include "tests/test_support.h"

namespace tw {
namespace {

// Byte size unit for the image and RAM sizes below.
constexpr u32 KiB = 1024;

// The empty braces pass default load options.
void load(const std::vector<u8>& image) { ASSERT_TRUE(load_cartridge(image.data(), image.size(), {})); }

// An NES 2.0 image of mapper 0 with the given RAM nibble bytes (10 and 11).
std::vector<u8> nes2_nrom(u8 chr_8k, u8 byte10, u8 byte11) {
  // A 16-byte header, then 32 KiB of PRG (byte 4 = 2 units of 16 KiB), then chr_8k units of 8 KiB
  // CHR.
  std::vector<u8> image(16 + 32 * KiB + chr_8k * 8 * KiB);
  std::memcpy(image.data(), "NES\x1A", 4);
  image[4] = 2;
  image[5] = chr_8k;
  // Bits 2..3 of header byte 7 equal to 2 mark the image as NES 2.0, so bytes 10 and 11 are read
  // as RAM sizes.
  image[7] = 0x08;
  image[10] = byte10;
  image[11] = byte11;
  // Adding i >> 12 mixes in the 4 KiB page number, so bytes at the same offset in different pages
  // usually differ.
  for (size_t i = 16; i < image.size(); ++i) image[i] = u8(i * 13 + (i >> 12));
  return image;
}

std::string board_state_text() {
  return test::capture_text([&](std::FILE* out) { write_board_state_lines(out); });
}

// ---- Bank windows ------------------------------------------------------------------------------

TEST(BankWindows, BankNumbersWrapByThePageCount) {
  // Banks are taken modulo the page count. For example, 16 KiB bank 0x0F covers 4 KiB pages
  // 60..63, which wrap to 28..31, and 8 KiB bank 0x11 starts at page 34, which wraps to 2. prg_off
  // holds page << 12.
  load(test::make_ines_image(0, 8, 4));  // 128 KiB PRG (32 pages), 32 KiB CHR (32 pages)
  struct Case {
    const char* name;
    void (*set)(u32, u32);
    u32 slot, bank, first_window, count;
    u32 first_page;
  };
  const Case prg_cases[] = {
      {"16 KiB bank 0x0F", set_prg_16k, 0, 0x0F, 0, 4, 28},
      {"16 KiB upper slot", set_prg_16k, 1, 1, 4, 4, 4},
      {"8 KiB wraps", set_prg_8k, 3, 0x11, 6, 2, 2},
      {"4 KiB wraps", set_prg_4k, 2, 33, 2, 1, 1},
  };
  for (const Case& c : prg_cases) {
    SCOPED_TRACE(c.name);
    c.set(c.slot, c.bank);
    for (u32 i = 0; i < c.count; ++i) EXPECT_EQ(cart.prg_off[c.first_window + i], (c.first_page + i) << 12);
  }
  // 32 KiB bank 5 starts at page 40, which wraps to 8 on a 32-page ROM, so windows 0..7 hold pages
  // 8..15.
  set_prg_32k(5);
  for (u32 w = 0; w < 8; ++w) EXPECT_EQ(cart.prg_off[w], (8 + w) << 12);

  // CHR pages are 1 KiB and chr_off holds page << 10. For example, 4 KiB bank 9 starts at page 36,
  // which wraps to 4, and 1 KiB bank 40 wraps to page 8.
  const Case chr_cases[] = {
      {"4 KiB upper slot wraps", set_chr_4k, 1, 9, 4, 4, 4},
      {"2 KiB wraps", set_chr_2k, 3, 17, 6, 2, 2},
      {"1 KiB wraps", set_chr_1k, 5, 40, 5, 1, 8},
  };
  // Setting all eight windows first means each CHR case below overwrites only the windows it
  // names.
  set_chr_8k(5);
  for (u32 w = 0; w < 8; ++w) EXPECT_EQ(cart.chr_off[w], (8 + w) << 10);
  for (const Case& c : chr_cases) {
    SCOPED_TRACE(c.name);
    c.set(c.slot, c.bank);
    for (u32 i = 0; i < c.count; ++i) EXPECT_EQ(cart.chr_off[c.first_window + i], (c.first_page + i) << 10);
  }
}

TEST(BankWindows, NromMirrorsA16KiBRom) {
  const std::vector<u8> image = test::make_ines_image(0, 1, 1);
  load(image);
  // With only 16 KiB, windows 4..7 repeat pages 0..3, so $C000 reads the same byte as $8000.
  for (u32 w = 0; w < 8; ++w) EXPECT_EQ(cart.prg_off[w], (w & 3) << 12);
  u8 low = 0, high = 0;
  ASSERT_TRUE(prg_window_read(0x8123, low));
  ASSERT_TRUE(prg_window_read(0xC123, high));
  EXPECT_EQ(low, image[16 + 0x123]);
  EXPECT_EQ(high, low);
  // CHR data starts right after the header and the 16 KiB PRG.
  EXPECT_EQ(cart_pattern_fetch(0x1FFF), image[16 + 16 * KiB + 0x1FFF]);
}

TEST(BankWindows, WorkRamAndOpenBusWindows) {
  load(test::make_ines_image(0, 2, 1, {0x4C, 0x00, 0xC0}));
  cart.wram[0x2005] = 0xA7;
  // Slot 1 ($A000-$BFFF) reads work RAM from offset 0x2000, so $A005 gives wram[0x2005]. Slot 3 is
  // open bus, so reads there report false and leave the value untouched.
  set_prg_8k_wram(1, 0x2000);
  set_prg_8k_open(3);
  u8 value = 0x11;
  ASSERT_TRUE(prg_window_read(0xA005, value));
  EXPECT_EQ(value, 0xA7);
  value = 0x11;
  EXPECT_FALSE(prg_window_read(0xE000, value));
  EXPECT_EQ(value, 0x11);
  // Only windows still backed by PRG ROM count; $7FFF is below the ROM windows.
  EXPECT_TRUE(mapped_to_prg_rom(0x8000));
  EXPECT_FALSE(mapped_to_prg_rom(0xA000));
  EXPECT_FALSE(mapped_to_prg_rom(0xF000));
  EXPECT_FALSE(mapped_to_prg_rom(0x7FFF));
  // The default 32 KiB mapping puts page 4 at $C000.
  EXPECT_EQ(prg_page_of(0xC000), 4u);
  EXPECT_EQ(cart_peek(0xA005), 0xA7);
  // cart_peek answers -1 where a read would hit open bus.
  EXPECT_EQ(cart_peek(0xE000), -1);
}

TEST(BankWindows, EmptyCartridgeAnswersNothing) {
  // Destroying and rebuilding cart in place gives a default cartridge with no image loaded.
  std::destroy_at(&cart);
  std::construct_at(&cart);
  board_reset();
  u8 value = 0x42;
  EXPECT_FALSE(prg_window_read(0x8000, value));
  EXPECT_EQ(value, 0x42);
  EXPECT_EQ(cart_pattern_fetch(0x0000), 0);
  cart_pattern_write(0x0000, 1);
  EXPECT_FALSE(cart_read(0x6000, value));
}

TEST(BankWindows, NativeMappingRefusesPrgThatFollowsPpuFetches) {
  // On a 512 KiB MMC1, bit 4 of the CHR registers picks the PRG half. In 4 KiB CHR mode, chr0 and
  // chr1 that differ in that bit make PRG follow PPU fetches, so native mapping is refused. Equal
  // values, or 8 KiB mode, keep it valid.
  load(test::make_ines_image(1, 32, 0));  // MMC1, 512 KiB PRG
  EXPECT_TRUE(native_prg_mapping_valid(0x8000));
  cart.regs.ctrl = 0x10;  // 4 KiB CHR mode
  cart.regs.chr0 = 0x10;
  cart.regs.chr1 = 0x00;
  EXPECT_FALSE(native_prg_mapping_valid(0x8000));
  cart.regs.chr1 = 0x10;
  EXPECT_TRUE(native_prg_mapping_valid(0x8000));
  cart.regs.ctrl = 0x00;
  cart.regs.chr1 = 0x00;
  EXPECT_TRUE(native_prg_mapping_valid(0x8000));
}

// ---- Work RAM ----------------------------------------------------------------------------------

TEST(WorkRam, PermissionsAndOpenBus) {
  load(test::make_ines_image(4, 2, 1));  // MMC3 boards carry 8 KiB
  u8 value = 0;
  cart_write(0x6001, 0x5C);
  ASSERT_TRUE(cart_read(0x6001, value));
  EXPECT_EQ(value, 0x5C);

  // With reads disabled, cart_read reports false and leaves the value alone, but cart_peek still
  // sees the stored byte.
  cart.wram_readable = 0;
  value = 0x33;
  EXPECT_FALSE(cart_read(0x6001, value));
  EXPECT_EQ(value, 0x33);
  EXPECT_EQ(cart_peek(0x6001), 0x5C);

  cart.wram_readable = 1;
  // With writes disabled, the write is dropped and the old 0x5C stays.
  cart.wram_writable = 0;
  cart_write(0x6001, 0x99);
  ASSERT_TRUE(cart_read(0x6001, value));
  EXPECT_EQ(value, 0x5C);

  // Disabling work RAM hides it from cart_peek too; $5000 is outside work RAM either way.
  cart.wram_enabled = 0;
  EXPECT_FALSE(cart_read(0x6001, value));
  EXPECT_EQ(cart_peek(0x6001), -1);
  EXPECT_FALSE(cart_read(0x5000, value));
  EXPECT_EQ(cart_peek(0x5000), -1);
}

TEST(WorkRam, SmallRamRepeatsAndOffsetWraps) {
  // NES 2.0 RAM size is 64 << shift, so nibble 5 gives 2 KiB. $6803 therefore repeats $6003, and
  // offset 0x7FF + 4 = 0x803 wraps to byte 3.
  load(nes2_nrom(1, 0x05, 0));  // 2 KiB work RAM
  cart_write(0x6003, 0x21);
  u8 value = 0;
  ASSERT_TRUE(cart_read(0x6803, value));
  EXPECT_EQ(value, 0x21);
  cart.wram_offset = 0x7FF;
  ASSERT_TRUE(cart_read(0x6004, value));
  EXPECT_EQ(value, 0x21);
}

TEST(WorkRam, ResetKeepsTheBatteryPart) {
  // 0x77 means 8 KiB volatile (low nibble) and 8 KiB battery-backed (high nibble), with the
  // battery part starting at wram[8 KiB]. Reset clears only the volatile part and keeps
  // internal_ram. With no battery nibble, internal_ram is cleared too.
  load(nes2_nrom(1, 0x77, 0));  // 8 KiB volatile, then 8 KiB battery-backed
  cart.wram[0] = 1;
  cart.wram[8 * KiB] = 2;
  cart.internal_ram[0] = 3;
  board_reset();
  EXPECT_EQ(cart.wram[0], 0);
  EXPECT_EQ(cart.wram[8 * KiB], 2);
  EXPECT_EQ(cart.internal_ram[0], 3);

  load(nes2_nrom(1, 0x07, 0));
  cart.wram[0] = 1;
  cart.internal_ram[0] = 3;
  board_reset();
  EXPECT_EQ(cart.wram[0], 0);
  EXPECT_EQ(cart.internal_ram[0], 0);
}

// The battery save is loaded before power-on; power-on and board reset keep what it holds, and
// the save written at exit gives back what the game left there. Board 19 is refused at load
// until it is built, so its images come in through the framework.
TEST(WorkRam, BatterySaveOfInternalRamSurvivesPowerOnAndReset) {
  struct Case {
    const char* name;
    u8 submapper, flags6, byte10;
    size_t save_size;  // 0: nothing battery-backed
  };
  const Case cases[] = {
      {"namco 163 submapper 1", 1, 0x00, 0x00, 128},
      {"namco 163 battery flag", 0, 0x02, 0x70, 8 * KiB + 128},
      {"namco 163 without battery", 0, 0x00, 0x00, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> image = nes2_nrom(1, c.byte10, 0);
    // Flags6 high nibble 3 and byte 7 high nibble 1 make mapper 19. Byte 7 also keeps the NES 2.0
    // mark, and the submapper goes in the high nibble of byte 8.
    image[6] = u8(0x30 | c.flags6);  // mapper 19
    image[7] = 0x18;
    image[8] = u8(c.submapper << 4);
    CartridgeHeader h;
    // identify, check and install run one by one, the steps the test comment above says replace
    // the refused load.
    ASSERT_TRUE(identify_cartridge(image.data(), image.size(), h, {}));
    ASSERT_TRUE(cartridge_supported(h));
    ASSERT_TRUE(install_cartridge(image.data(), h));
    // Submapper 1 saves only the 128 internal bytes. The battery flag with nibble 7 adds 8 KiB of
    // work RAM in front of them. No battery means nothing is saved.
    ASSERT_EQ(save_region_layout(0).size(), c.save_size);
    // 0x6B is a marker: the loop below fails if power-on or reset leaves it in place instead of
    // the saved or zeroed bytes.
    std::memset(cart.internal_ram, 0x6B, sizeof cart.internal_ram);

    std::vector<u8> save(c.save_size);
    for (size_t i = 0; i < save.size(); ++i) save[i] = u8(i * 7 + 1);
    const std::string save_path = test::temp_path(std::string("n163-") + c.name + ".sav");
    if (c.save_size) {
      test::write_file(save_path, save);
      ASSERT_TRUE(load_save_file(save_path.c_str(), 0));
    }
    power_on(0);
    board_reset();
    for (u32 i = 0; i < 128; ++i) {
      // The internal RAM comes from the last 128 bytes of the save; without a save, it is zero.
      const u8 want = c.save_size ? save[c.save_size - 128 + i] : 0;
      ASSERT_EQ(cart.internal_ram[i], want) << i;
    }
    if (!c.save_size) continue;

    // The same byte is changed in the RAM and in the expected file, so the written save must
    // reflect the game's last write.
    cart.internal_ram[5] = 0xC3;
    save[c.save_size - 128 + 5] = 0xC3;
    ASSERT_TRUE(write_save_file(save_path.c_str(), 0));
    const std::string written = test::read_text_file(save_path);
    EXPECT_EQ(std::vector<u8>(written.begin(), written.end()), save);
  }
}

// ---- Board reset -------------------------------------------------------------------------------

TEST(BoardReset, HookFlagsPerBoard) {
  load(test::make_ines_image(0, 2, 1));
  struct Case {
    u16 board;
    u8 submapper;
    u8 watches, clock;
  };
  // Each row gives a board and submapper, then whether board_reset sets the PPU bus watch and the
  // CPU clock hook. Board 23 with submapper 3 gets neither.
  const Case cases[] = {{0, 0, 0, 0},  {4, 0, 1, 0},  {1, 0, 1, 0},  {21, 0, 0, 1}, {22, 0, 0, 0},
                        {23, 0, 0, 1}, {23, 3, 0, 0}, {25, 3, 0, 0}, {64, 0, 1, 1}, {5, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    cart.board = c.board;
    cart.header.submapper = c.submapper;
    board_reset();
    EXPECT_EQ(cart.watches_ppu_bus, c.watches);
    EXPECT_EQ(cart.cpu_clock, c.clock);
  }
}

// ---- Bus conflicts -----------------------------------------------------------------------------

TEST(BusConflict, AndsWithTheRomByte) {
  std::vector<u8> image = test::make_ines_image(0, 2, 1);
  image[16 + 0x0010] = 0x3C;
  load(image);
  // The write meets the ROM byte: 0xF5 & 0x3C = 0x34. With the window open, the data bus is used
  // instead: 0xF5 & 0x0F = 0x05.
  EXPECT_EQ(bus_conflict(0x8010, 0xF5), 0x34);
  set_prg_8k_open(0);
  hw.data_bus = 0x0F;
  EXPECT_EQ(bus_conflict(0x8010, 0xF5), 0x05);
}

// ---- Nametables and pattern memory ------------------------------------------------------------

TEST(Nametables, MirroringCodesAndFourScreen) {
  load(test::make_ines_image(0, 2, 1));
  struct Case {
    u8 mirroring, four_screen;
    u16 address, index;
  };
  // Code 0 picks the nametable by A11 ($2800 maps to 0x405) and code 1 by A10 ($2400 maps to
  // 0x405). Codes 2 and 3 fix the lower or upper table. Four-screen ignores the code and keeps 12
  // address bits, so $3EFF folds to 0xEFF.
  const Case cases[] = {
      {0, 0, 0x2405, 0x005}, {0, 0, 0x2805, 0x405}, {0, 0, 0x2C05, 0x405}, {1, 0, 0x2405, 0x405},
      {1, 0, 0x2805, 0x005}, {1, 0, 0x3405, 0x405}, {2, 0, 0x2C05, 0x005}, {3, 0, 0x2005, 0x405},
      {2, 1, 0x2C05, 0xC05}, {3, 1, 0x2005, 0x005}, {0, 1, 0x2805, 0x805}, {1, 1, 0x3EFF, 0xEFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    cart.mirroring = c.mirroring;
    cart.header.four_screen = c.four_screen;
    EXPECT_EQ(nametable_address(c.address), c.index);
  }
}

TEST(PatternMemory, WritesReachOnlyWritableWindows) {
  // Byte 11 nibble 5 gives 64 << 5 = 2 KiB of CHR RAM, so $0812 repeats $0012. Clearing
  // chr_writable[1] blocks window $0400-$07FF, whose RAM stays 0.
  load(nes2_nrom(0, 0, 0x05));  // 2 KiB CHR RAM
  cart_pattern_write(0x0012, 0x77);
  EXPECT_EQ(cart_pattern_fetch(0x0812), 0x77);  // the RAM repeats every 2 KiB
  cart.chr_writable[1] = 0;
  cart_pattern_write(0x0412, 0x66);
  EXPECT_EQ(cart_pattern_fetch(0x0412), 0);

  const std::vector<u8> rom = test::make_ines_image(0, 2, 1);
  load(rom);
  const u8 before = cart_pattern_fetch(0x0100);
  // CHR ROM ignores writes, so the inverted byte never lands.
  cart_pattern_write(0x0100, u8(before ^ 0xFF));
  EXPECT_EQ(cart_pattern_fetch(0x0100), before);
}

TEST(PatternMemory, WindowsMappedToNametableRam) {
  load(test::make_ines_image(0, 2, 1));
  // Bit 7 of chr_ciram sends window 7 to nametable RAM at chr_off[7] plus the low 10 address bits:
  // 0x400 + 0x005. Window 6 stays pattern memory, so the answer is -1.
  EXPECT_EQ(ciram_pattern_index(0x1C05), -1);
  cart.chr_ciram = 0x80;
  cart.chr_off[7] = 0x400;
  EXPECT_EQ(ciram_pattern_index(0x1C05), 0x405);
  EXPECT_EQ(ciram_pattern_index(0x1805), -1);
}

// ---- Shared IRQ counters -----------------------------------------------------------------------

struct A12Event {
  u64 cycle;
  u16 address;
};

// Each event sets the CPU cycle before the address reaches the watcher, so the filter sees how
// long A12 stayed low.
void run_a12(std::initializer_list<A12Event> events) {
  for (const A12Event& e : events) {
    hw.cycles = e.cycle;
    a12_counter_watch(e.address);
  }
}

TEST(A12Counter, FilterNeedsThreeLowCycles) {
  load(test::make_ines_image(4, 2, 1));
  cart.regs.irq_latch = 5;
  // The counter starts at 0, so the first rising edge reloads it from the latch. A12 low only at
  // cycle 11 is filtered out. Low from 13 to 16 counts down to 4, and 0x1FFF keeps A12 high, so it
  // is no new edge.
  run_a12({{10, 0x1000}});
  EXPECT_EQ(cart.regs.irq_counter, 5);  // reloaded from 0
  run_a12({{11, 0x0000}, {12, 0x1000}, {13, 0x0000}});
  EXPECT_EQ(cart.regs.irq_counter, 5);  // low for only one cycle
  run_a12({{16, 0x1000}, {16, 0x1FFF}});
  EXPECT_EQ(cart.regs.irq_counter, 4);  // low for three cycles; staying high does nothing
}

TEST(A12Counter, ZeroLatchRaisesOnEveryClock) {
  load(test::make_ines_image(4, 2, 1));
  // With latch 0 and reload set, every clock leaves the counter at 0 and raises the IRQ. irq_out
  // is cleared each round so each assertion is seen anew, and disabling stops it.
  cart.regs.irq_enable = 1;
  cart.regs.irq_reload = 1;
  for (u64 clock = 0; clock < 3; ++clock) {
    cart.regs.irq_out = 0;
    run_a12({{clock * 10 + 5, 0x1000}, {clock * 10 + 6, 0x0000}});
    EXPECT_EQ(cart.regs.irq_counter, 0);
    EXPECT_TRUE(cart_irq());
  }
  cart.regs.irq_enable = 0;
  cart.regs.irq_out = 0;
  run_a12({{100, 0x1000}});
  EXPECT_FALSE(cart_irq());
}

TEST(VrcPrescaler, ScanlineModeClocksThreeTimesIn341Cycles) {
  load(test::make_ines_image(0, 2, 1));
  cart.regs.irq_enable = 1;
  // In scanline mode, the 341-cycle budget yields three clocks, and the prescaler ends back at its
  // starting 341.
  cart.regs.irq_prescaler = 341;
  std::vector<u64> clocks;
  for (u64 cycle = 1; cycle <= 341; ++cycle) {
    hw.cycles = cycle;
    const u8 before = cart.regs.irq_counter;
    vrc_irq_cpu_cycle();
    if (cart.regs.irq_counter != before) clocks.push_back(cycle);
  }
  EXPECT_EQ(clocks, (std::vector<u64>{114, 228, 341}));
  EXPECT_EQ(cart.regs.irq_prescaler, 341);
}

TEST(VrcPrescaler, CycleModeOverflowAndSkippedWriteCycle) {
  load(test::make_ines_image(0, 2, 1));
  auto& r = cart.regs;
  r.irq_enable = 1;
  // Mode 4 clocks every cycle except the cycle of the last register write. 0xFE to 0xFF raises
  // nothing; the next clock overflows, reloads 0x80 and raises the IRQ. Disabled, the counter
  // holds.
  r.irq_mode = 4;
  r.irq_counter = 0xFE;
  r.irq_latch = 0x80;
  r.last_write_cycle = 7;
  hw.cycles = 7;
  vrc_irq_cpu_cycle();
  EXPECT_EQ(r.irq_counter, 0xFE);
  hw.cycles = 8;
  vrc_irq_cpu_cycle();
  EXPECT_EQ(r.irq_counter, 0xFF);
  EXPECT_FALSE(cart_irq());
  hw.cycles = 9;
  vrc_irq_cpu_cycle();
  EXPECT_EQ(r.irq_counter, 0x80);
  EXPECT_TRUE(cart_irq());
  r.irq_enable = 0;
  hw.cycles = 10;
  vrc_irq_cpu_cycle();
  EXPECT_EQ(r.irq_counter, 0x80);
}

// ---- Peek ----------------------------------------------------------------------------------

TEST(CartPeek, AddressMap) {
  // $1801 repeats RAM byte 1 every 2 KiB. PPU registers and $4020 have no peekable value, so they
  // give -1.
  const std::vector<u8> image = test::make_ines_image(4, 2, 1);
  load(image);
  hw.ram[0x001] = 0x91;
  cart.wram[0x10] = 0x92;
  EXPECT_EQ(cart_peek(0x1801), 0x91);
  EXPECT_EQ(cart_peek(0x6010), 0x92);
  EXPECT_EQ(cart_peek(0x8000), image[16]);
  EXPECT_EQ(cart_peek(0x2000), -1);
  EXPECT_EQ(cart_peek(0x4020), -1);
}

// ---- Hash step and state text ------------------------------------------------------------------

TEST(BoardHash, GroupsFollowTheBoard) {
  load(test::make_ines_image(0, 2, 1));
  // For NROM, the step covers irq_latch but not pattern_addr, vrc_chr or the EEPROM. Boards 9, 21
  // and 16 each add at least one of those fields.
  const u64 base = board_hash_step(1);
  cart.regs.irq_latch = 1;
  const u64 with_latch = board_hash_step(1);
  EXPECT_NE(with_latch, base);
  cart.regs.pattern_addr = 0x1FD8;
  cart.regs.vrc_chr[3] = 0x1FF;
  cart.eeprom_main.data[0] = 0x12;
  EXPECT_EQ(board_hash_step(1), with_latch);

  const u16 boards[] = {9, 21, 16};
  for (u16 board : boards) {
    SCOPED_TRACE(board);
    cart.board = board;
    const u64 before = board_hash_step(1);
    cart.regs.pattern_addr ^= 1;
    cart.regs.vrc_chr[3] ^= 1;
    cart.eeprom_main.data[0] ^= 1;
    EXPECT_NE(board_hash_step(1), before);
  }
}

TEST(BoardStateText, NromLines) {
  load(test::make_ines_image(0, 1, 1, {0x4C, 0x00, 0xC0}, 1));
  cart.regs.reg[7] = 0xAB;
  const std::string text = board_state_text();
  // Each line is the name, a space, and uppercase hex, with prg_off in six digits; rfind at 0
  // checks the first lines.
  EXPECT_EQ(text.rfind("cart.prg_off[0] 000000\ncart.prg_off[1] 001000\n", 0), 0u);
  EXPECT_NE(text.find("cart.prg_off[7] 003000\ncart.chr_off[0] 000000\n"), std::string::npos);
  EXPECT_NE(text.find("cart.chr_off[7] 001C00\ncart.mirroring 01\ncart.wram_readable 00\n"
                      "cart.wram_writable 00\ncart.shift 00\n"),
            std::string::npos);
  EXPECT_NE(text.find("cart.prg 00\ncart.bank_select 00\ncart.reg[0] 00\n"), std::string::npos);
  EXPECT_NE(text.find("cart.reg[7] AB\ncart.mirror_reg 00\n"), std::string::npos);
  const std::string tail = "cart.irq_out 00\ncart.a12 00\ncart.latch 00\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // NROM prints neither the VRC group nor the pattern group.
  EXPECT_EQ(text.find("vrc_chr"), std::string::npos);
  EXPECT_EQ(text.find("pattern"), std::string::npos);
}

TEST(BoardStateText, BoardGroupsComeFirst) {
  load(test::make_ines_image(0, 2, 1));
  // Board 21 prints its VRC group before prg_off, with vrc_chr in three hex digits and the
  // prescaler as signed decimal (-2).
  cart.board = 21;
  cart.regs.vrc_chr[2] = 0x1F3;
  cart.regs.irq_prescaler = -2;
  cart.regs.irq_mode = 4;
  std::string text = board_state_text();
  EXPECT_EQ(text.rfind("cart.vrc_chr[0] 000\n", 0), 0u);
  EXPECT_NE(text.find("cart.vrc_chr[2] 1F3\n"), std::string::npos);
  EXPECT_NE(text.find("cart.vrc_chr[7] 000\ncart.irq_latch16 0000\ncart.irq_counter16 0000\n"
                      "cart.irq_prescaler -2\ncart.irq_mode 4\ncart.prg_off[0] "),
            std::string::npos);

  // Board 9 leads with its pattern fields instead.
  cart.board = 9;
  cart.regs.pattern_pending = 1;
  cart.regs.pattern_addr = 0x0FE8;
  text = board_state_text();
  EXPECT_EQ(text.rfind("cart.pattern_pending 1\ncart.pattern_addr 0FE8\ncart.prg_off[0] ", 0), 0u);

  cart.board = 80;  // hashed with the VRC fields, but not dumped
  EXPECT_EQ(board_state_text().find("vrc_chr"), std::string::npos);
}

}  // namespace
}  // namespace tw
