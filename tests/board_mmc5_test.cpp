// MMC5: PRG and work RAM banking, write protect, ExRAM, multiplier, timer, PCM registers, and
// everything that depends on watching the PPU's fetches: line detection, the scanline IRQ,
// register sets for 8x16 sprites, extended attributes and the split.
#include <gtest/gtest.h>

#include <vector>

#include "cart/cart_image.h"
#include "cart/cartridge.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "tests/board_test_image.h"

namespace tw {
namespace {

constexpr u32 KiB = 1024;
constexpr u8 kRam8k = 0x07, kRam16k = 0x08, kRam32k = 0x09, kRam64k = 0x0A;

// 128 KiB PRG, 256 KiB CHR ROM.
void load(u8 prg_ram = kRam8k) {
  const std::vector<u8> image = test::board_image({.mapper = 5, .prg_16k = 8, .chr_8k = 32, .prg_ram = prg_ram});
  ASSERT_TRUE(load_cartridge(image.data(), image.size(), {}));
}

u8 read(u16 address, u8 open_bus = 0xEE) {
  u8 value = open_bus;
  cart_read(address, value);
  return value;
}

void unlock_ram() {
  cart_write(0x5102, 2);
  cart_write(0x5103, 1);
}

u32 rom(u32 page) { return page << 12; }
u32 ram(u32 offset) { return kPrgWram | offset; }

// ---- CPU side -----------------------------------------------------------------------------------

TEST(Mmc5, PrgModes) {
  struct Case {
    u8 mode;
    u8 regs[5];  // $5113-$5117
    u32 windows[8];
  };
  const u32 open = kPrgOpen;
  const Case cases[] = {
      {3, {0, 0x80, 0x81, 0x82, 0xFF}, {rom(0), rom(1), rom(2), rom(3), rom(4), rom(5), rom(30), rom(31)}},
      {0, {0, 0, 0, 0, 0x86}, {rom(8), rom(9), rom(10), rom(11), rom(12), rom(13), rom(14), rom(15)}},
      {1, {0, 0, 0x83, 0, 0x87}, {rom(4), rom(5), rom(6), rom(7), rom(12), rom(13), rom(14), rom(15)}},
      {1, {0, 0, 0x01, 0, 0x87}, {ram(0), ram(0x1000), ram(0x2000), ram(0x3000), rom(12), rom(13), rom(14), rom(15)}},
      {2, {0, 0, 0x84, 0x02, 0x85}, {rom(8), rom(9), rom(10), rom(11), ram(0x4000), ram(0x5000), rom(10), rom(11)}},
      {3, {0, 0x03, 0x04, 0x8F, 0x03}, {ram(0x6000), ram(0x7000), open, open, rom(30), rom(31), rom(6), rom(7)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " $5115 " << int(c.regs[2]));
    load(kRam32k);
    for (u16 i = 0; i < 5; ++i) cart_write(u16(0x5113 + i), c.regs[i]);
    cart_write(0x5100, c.mode);
    for (u32 w = 0; w < 8; ++w) EXPECT_EQ(cart.prg_off[w], c.windows[w]) << "window " << w;
  }
}

TEST(Mmc5, WorkRamBanksByChipLayout) {
  struct Case {
    const char* name;
    u8 prg_ram;  // header byte 10
    u8 bank;
    int offset;  // -1: no chip answers
  };
  const Case cases[] = {
      {"8 KiB", kRam8k, 0, 0},
      {"8 KiB, bit 2 set", kRam8k, 4, -1},
      {"16 KiB", kRam16k, 5, 8 * KiB},
      {"16 KiB, bit 2 clear", kRam16k, 1, 0},
      {"32 KiB", kRam32k, 3, 24 * KiB},
      {"32 KiB, bit 2 set", kRam32k, 4, -1},
      {"64 KiB", kRam64k, 9, 8 * KiB},
      {"8 KiB RAM and 32 KiB battery: RAM", 0x97, 6, 0},
      {"8 KiB RAM and 32 KiB battery: battery", 0x97, 2, 24 * KiB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(c.prg_ram);
    cart_write(0x5114, c.bank);
    cart_write(0x5113, c.bank);
    if (c.offset < 0) {
      EXPECT_EQ(cart.prg_off[0], kPrgOpen);
      EXPECT_EQ(read(0x6000), 0xEE);
    } else {
      EXPECT_EQ(cart.prg_off[0], ram(u32(c.offset)));
      cart.wram[u32(c.offset) + 5] = 0x3C;
      EXPECT_EQ(read(0x6005), 0x3C);
    }
  }
}

TEST(Mmc5, WritesNeedBothProtectRegisters) {
  load(kRam32k);
  cart_write(0x5114, 0x01);  // work RAM bank 1 at $8000
  cart_write(0x6000, 0x11);
  cart_write(0x8000, 0x22);
  EXPECT_EQ(cart.wram[0], 0);
  EXPECT_EQ(cart.wram[8 * KiB], 0);
  unlock_ram();
  cart_write(0x6000, 0x11);
  cart_write(0x8000, 0x22);
  cart_write(0xA000, 0x33);  // ROM: nothing
  EXPECT_EQ(cart.wram[0], 0x11);
  EXPECT_EQ(cart.wram[8 * KiB], 0x22);
  cart_write(0x5103, 3);
  cart_write(0x6000, 0x44);
  EXPECT_EQ(cart.wram[0], 0x11);
}

TEST(Mmc5, ExramCpuAccessByMode) {
  struct Case {
    u8 mode;
    bool in_frame;
    u8 stored;  // what a write of 0x5A leaves
    int read;   // -1: open bus
  };
  const Case cases[] = {
      {0, false, 0x00, -1}, {0, true, 0x5A, -1}, {1, false, 0x00, -1}, {2, false, 0x5A, 0x5A}, {3, false, 0x99, 0x99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " in frame " << c.in_frame);
    load();
    cart.internal_ram[0x123] = 0x99;
    cart_write(0x5104, c.mode);
    cart.regs.mmc5.in_frame = c.in_frame;
    cart_write(0x5D23, 0x5A);
    EXPECT_EQ(cart.internal_ram[0x123], c.stored);
    EXPECT_EQ(read(0x5D23), c.read < 0 ? 0xEE : c.read);
  }
}

TEST(Mmc5, Multiplier) {
  load();
  cart_write(0x5205, 0xFF);
  cart_write(0x5206, 0xFF);
  EXPECT_EQ(read(0x5205), 0x01);
  EXPECT_EQ(read(0x5206), 0xFE);
}

TEST(Mmc5, TimerCountsFromTheCycleAfterItsStart) {
  load();
  hw.cycles = 100;
  cart_write(0x520A, 0);
  cart_write(0x5209, 3);
  for (u64 cycle = 101; cycle <= 103; ++cycle) {
    hw.cycles = cycle;
    cart_cpu_cycle();
  }
  EXPECT_FALSE(cart_irq());
  hw.cycles = 104;
  cart_cpu_cycle();
  EXPECT_TRUE(cart_irq());
  EXPECT_EQ(read(0x5209), 0x80);
  EXPECT_EQ(read(0x5209), 0x00);
  EXPECT_FALSE(cart_irq());
  hw.cycles = 200;
  cart_write(0x5209, 0);  // a zero count does not start it
  hw.cycles = 202;
  cart_cpu_cycle();
  EXPECT_FALSE(cart_irq());
}

TEST(Mmc5, PcmRegisters) {
  load();
  auto& m = cart.regs.mmc5;
  EXPECT_EQ(m.pcm_level, 0xFF);
  cart_write(0x5011, 0);
  EXPECT_EQ(m.pcm_level, 0xFF);
  EXPECT_EQ(m.pcm_irq, 1);
  EXPECT_FALSE(cart_irq());  // IRQ not enabled
  EXPECT_EQ(read(0x5010), 0x01);
  cart_write(0x5010, 0x80);
  cart_write(0x5011, 0);
  EXPECT_TRUE(cart_irq());
  cart_write(0x5011, 0x40);
  EXPECT_FALSE(cart_irq());
  EXPECT_EQ(m.pcm_level, 0x40);
  cart_write(0x5010, 0x81);  // read mode: reads of $8000-$BFFF feed the level
  cart_write(0x5011, 0x10);
  EXPECT_EQ(m.pcm_level, 0x40);
  cart_read_notify(0x9000, 0x37);
  cart_read_notify(0xC000, 0x55);
  EXPECT_EQ(m.pcm_level, 0x37);
  cart_read_notify(0xBFFF, 0x00);
  EXPECT_EQ(read(0x5010), 0x81);
  EXPECT_EQ(m.pcm_irq, 0);
}

TEST(Mmc5, PinRegisters) {
  load();
  cart_write(0x5207, 0x40);
  cart_write(0x5208, 0xC0);
  EXPECT_EQ(read(0x5208, 0x2D), 0xAD);
  EXPECT_EQ(read(0x5207, 0x2D), 0x2D);
}

// ---- Fetches --------------------------------------------------------------------------------------

// The PPU's fetches of a rendered line, each under its own read strobe: 32 tiles (nametable,
// attribute, two pattern planes), 8 sprite slots (two nametable, two pattern fetches), the next
// line's first two tiles and two dummy nametable fetches. Tiles start at column 2; the line
// before fetched columns 0 and 1.
struct FetchSim {
  u8 bg_table = 0;  // pattern table of background tiles, 0 or 1
  u8 tile = 0x12;   // tile number every nametable fetch returns
  std::vector<u8> values;

  // Line -1 is the pre-render line.
  static u16 nametable(int line, int column) {
    const int row = (line + 240) / 8 % 30;
    return u16(0x2000 | row << 5 | (column & 31));
  }

  void fetch(u16 address) {
    cart_pattern_fetch_done(1);
    u8 value = 0;
    if ((address & 0x3000) == 0x2000) {
      if (!cart_nametable_read(address, 1, value)) value = tile;
    } else {
      value = cart_pattern_fetch(address);
    }
    values.push_back(value);
    cart_pattern_fetch_done(0);
  }

  void tile_fetches(int line, int column) {
    fetch(nametable(line, column));
    fetch(u16(0x23C0 | (((line >> 5) & 7) << 3) | ((column & 31) >> 2)));
    const u16 pattern = u16(bg_table << 12 | tile << 4 | ((line + 8) & 7));
    fetch(pattern);
    fetch(u16(pattern | 8));
  }

  void line(int y) {
    for (int t = 0; t < 32; ++t) tile_fetches(y, t + 2);
    for (int s = 0; s < 8; ++s) {
      fetch(nametable(y, 0));
      fetch(nametable(y, 0));
      fetch(0x1000);
      fetch(0x1008);
    }
    tile_fetches(y + 1, 0);
    tile_fetches(y + 1, 1);
    fetch(nametable(y + 1, 2));
    fetch(nametable(y + 1, 2));
  }

  // The pre-render line (whose last fetches lead into line 0) and `lines` rendered lines.
  void frame(int lines) {
    line(-1);
    for (int y = 0; y < lines; ++y) line(y);
  }
};

void cpu_cycles(int n) {
  for (int i = 0; i < n; ++i) {
    ++hw.cycles;
    cart_cpu_cycle();
  }
}

void start_rendering() { cart_write(0x2001, 0x18); }

TEST(Mmc5Lines, FrameAndScanlineIrq) {
  load();
  start_rendering();
  auto& m = cart.regs.mmc5;
  cart_write(0x5203, 10);
  cart_write(0x5204, 0x80);
  FetchSim sim;
  sim.line(-1);
  EXPECT_EQ(m.in_frame, 0);
  sim.line(0);
  EXPECT_EQ(m.in_frame, 1);
  EXPECT_EQ(m.scanline, 0);
  for (int y = 1; y < 10; ++y) sim.line(y);
  EXPECT_EQ(m.scanline, 9);
  EXPECT_FALSE(cart_irq());
  sim.fetch(FetchSim::nametable(10, 2));  // line 10 begins
  EXPECT_EQ(m.scanline, 10);
  EXPECT_TRUE(cart_irq());
  EXPECT_EQ(read(0x5204), 0xC0);
  EXPECT_EQ(read(0x5204), 0x40);
  EXPECT_FALSE(cart_irq());
}

TEST(Mmc5Lines, FrameEndsWhenThePpuStopsReading) {
  load();
  start_rendering();
  auto& m = cart.regs.mmc5;
  FetchSim sim;
  sim.frame(240);
  EXPECT_EQ(m.in_frame, 1);
  EXPECT_EQ(m.scanline, 239);
  cpu_cycles(2);
  EXPECT_EQ(m.in_frame, 1);
  cpu_cycles(1);
  EXPECT_EQ(m.in_frame, 0);
  // The next frame's pre-render line begins at the address line 239's dummy fetches read; it
  // must not count as a third repeat.
  sim.fetch(FetchSim::nametable(240, 2));
  EXPECT_EQ(m.in_frame, 0);
}

TEST(Mmc5Lines, ReadsUnderOneStrobeAreOneFetch) {
  load();
  start_rendering();
  FetchSim sim;
  sim.frame(1);
  const u16 count = cart.regs.mmc5.fetch_count;
  cart_pattern_fetch_done(1);
  cart_pattern_fetch(0x0120);
  cart_pattern_fetch(0x0120);
  cart_pattern_fetch_done(1);
  EXPECT_EQ(cart.regs.mmc5.fetch_count, count + 1);
  cart_pattern_fetch_done(0);
  cart_pattern_fetch(0x0120);
  EXPECT_EQ(cart.regs.mmc5.fetch_count, count + 2);
}

TEST(Mmc5Lines, NmiVectorFetchEndsTheFrame) {
  load();
  start_rendering();
  FetchSim sim;
  sim.frame(20);
  ASSERT_EQ(cart.regs.mmc5.in_frame, 1);
  cart_read_notify(0xFFFA, 0x00);
  EXPECT_EQ(cart.regs.mmc5.in_frame, 0);
}

TEST(Mmc5Lines, TurningRenderingOnLeavesTheFrame) {
  load();
  start_rendering();
  FetchSim sim;
  sim.frame(20);
  cart_write(0x2001, 0x00);
  EXPECT_EQ(cart.regs.mmc5.in_frame, 1);
  start_rendering();
  EXPECT_EQ(cart.regs.mmc5.in_frame, 0);
  EXPECT_EQ(cart.regs.mmc5.repeats, 0);
}

TEST(Mmc5Lines, TallSpritesUseTheBackgroundSetForBackgroundFetches) {
  load();
  cart_write(0x2000, 0x20);
  start_rendering();
  cart_write(0x5101, 3);  // 1 KiB pages
  for (u16 i = 0; i < 8; ++i) cart_write(u16(0x5120 + i), u8(0x10 + i));
  for (u16 i = 0; i < 4; ++i) cart_write(u16(0x5128 + i), u8(0x20 + i));
  FetchSim sim;
  sim.bg_table = 1;
  sim.frame(1);
  sim.values.clear();
  sim.line(1);
  EXPECT_EQ(sim.values[2], 0x20 + 0);    // background tile at $1120: window 4 -> $5128
  EXPECT_EQ(sim.values[128 + 2], 0x14);  // sprite fetch at $1000: window 4 -> $5124
  EXPECT_EQ(sim.values[160 + 2], 0x20);  // next line's first tile
  // Outside the frame the set written last answers.
  cpu_cycles(3);
  EXPECT_EQ(cart_pattern_fetch(0x1000), 0x20);
  cart_write(0x5124, 0x33);
  EXPECT_EQ(cart_pattern_fetch(0x1000), 0x33);
}

TEST(Mmc5Lines, ExtendedAttributes) {
  load();
  start_rendering();
  cart_write(0x5104, 1);
  cart_write(0x5130, 1);
  FetchSim sim;
  sim.frame(0);
  // Line 0, column 2: ExRAM byte at the tile's nametable offset.
  cart.internal_ram[2] = 0xC5;  // palette 3, 4 KiB bank (1 << 6) | 5
  sim.values.clear();
  sim.line(0);
  EXPECT_EQ(sim.values[0], 0x12);  // the tile number comes from nametable RAM
  EXPECT_EQ(sim.values[1], 0xFF);  // palette 3 in all four quadrants
  const u32 page = ((1u << 6) | 5) << 2;
  EXPECT_EQ(sim.values[2], u8(page));  // CHR page = ((upper << 6) | bits 0-5) << 2
  EXPECT_EQ(sim.values[3], u8(page));
}

TEST(Mmc5Lines, SplitRegion) {
  load();
  start_rendering();
  cart_write(0x5104, 1);
  cart_write(0x5200, 0x80 | 4);           // split on the left of column 4
  cart_write(0x5201, 9);                  // split scroll: tile row 1, pixel row 1
  cart_write(0x5202, 3);                  // split CHR bank (4 KiB)
  cart.internal_ram[32 + 2] = 0x07;       // split tile of row 1, column 2
  cart.internal_ram[0x3C0] = 0b00001000;  // attribute of columns 2-3 in the top rows: palette 2
  // The split's own pixel row (9 & 7 = 1) of tile $12 in page (3 << 2) | 0.
  cart.chr[12 * KiB + 0x120 + 1] = 0x99;
  FetchSim sim;
  sim.frame(0);
  sim.values.clear();
  sim.line(0);
  EXPECT_EQ(sim.values[0], 0x07);
  EXPECT_EQ(cart.regs.mmc5.split_tile, 0x07);
  EXPECT_EQ(sim.values[1], 0xAA);
  EXPECT_EQ(sim.values[2], 0x99);  // the PPU asked for row 0 at $0120
  EXPECT_EQ(sim.values[8], 0x12);  // column 4 is outside the split
}

// ---- Hash and save-state image -------------------------------------------------------------------

TEST(Mmc5, BlockIsHashedAndSaved) {
  load();
  const u64 before = board_hash_step(1);
  cart.regs.mmc5.split_bank = 7;
  EXPECT_NE(board_hash_step(1), before);
  std::vector<u8> image(kCartImageSize);
  store_cart_image(image.data());
  EXPECT_EQ(image[0x20820], 3);     // PRG mode
  EXPECT_EQ(image[0x2082C], 0xFF);  // $5117
  EXPECT_EQ(image[0x20853], 7);     // split bank
  EXPECT_EQ(image[0x2086C], 0xFF);  // PCM level
  cart.regs.mmc5 = {};
  load_cart_image(image.data());
  EXPECT_EQ(cart.regs.mmc5.split_bank, 7);
  EXPECT_EQ(cart.regs.mmc5.prg_reg[4], 0xFF);
  EXPECT_EQ(cart.regs.mmc5.last_fetch_addr, 0xFFFF);

  cart.board = 4;
  const u64 mmc3_hash = board_hash_step(1);
  cart.regs.mmc5.split_bank ^= 1;
  EXPECT_EQ(board_hash_step(1), mmc3_hash);
}

}  // namespace
}  // namespace tw
