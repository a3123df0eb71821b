// The sprite half of the picture unit, driven dot by dot: sprite pixels and their flips, the
// overflow flag with the console's faulty scan, sprite-0 hit, the sprite fetches on the bus, the
// PAL OAM refresh, and OAM and palette corruption.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "cart/cart_image.h"
#include "cart/mapper.h"
#include "machine/machine.h"
#include "ppu/ppu.h"
#include "tests/ppu_test_support.h"

namespace tw::test {
namespace {

using Sprite = std::array<u8, 4>;  // Y, tile, attributes, X

constexpr u8 kRenderAll = 0x1E;  // background and sprites, left columns shown
constexpr u8 kOpaqueTile = 4;    // pattern value 1 in every pixel

void fill_tile(u16 table, u8 tile, u8 low, u8 high) {
  for (u16 row = 0; row < 8; ++row) {
    cart_pattern_write(u16(table | tile << 4 | row), low);
    cart_pattern_write(u16(table | tile << 4 | 8 | row), high);
  }
}

// CHR RAM with: tile 1 a diagonal of value 1 (row r lights column r), tile 4 opaque value 1; and for
// 8x16 sprites tiles 2/3 of table 0 (value 1 over value 2) and of table 1 (value 3 over value 1).
// OAM is empty, the background transparent, and the palette's entries are told apart.
void power_on_console(Region region_value = kNtsc, int alignment = 0) {
  power_on_nrom(region_value, alignment);
  for (u16 row = 0; row < 8; ++row) cart_pattern_write(u16(0x0010 | row), u8(0x80 >> row));
  fill_tile(0x0000, kOpaqueTile, 0xFF, 0x00);
  fill_tile(0x0000, 2, 0xFF, 0x00);
  fill_tile(0x0000, 3, 0x00, 0xFF);
  fill_tile(0x1000, 2, 0xFF, 0xFF);
  fill_tile(0x1000, 3, 0xFF, 0x00);
  std::memset(oam, 0xF8, sizeof oam);
  std::memset(nametable_ram, 0, sizeof nametable_ram);
  for (u8 i = 0; i < 32; ++i) palette_ram[i] = i;
}

// From OAM entry 0 on.
void place_sprites(const std::vector<Sprite>& sprites) {
  for (u32 i = 0; i < sprites.size(); ++i) std::memcpy(&oam[i * 4], sprites[i].data(), 4);
}

// Both nametables that the board's mirroring uses.
void opaque_background() {
  std::memset(nametable_ram, kOpaqueTile, 960);
  std::memset(nametable_ram + 0x400, kOpaqueTile, 960);
}

// From the pre-render line, which arms sprite-0 hit and clears the overflow flag, to the end of
// the frame.
void run_to_frame_start() { run_to(prerender_line(), 0); }
void render_frame(u8 mask = kRenderAll, u8 control = 0) {
  ppu_write_register(0x2000, control);
  ppu_write_register(0x2001, mask);
  run_to_frame_start();
  run_to(kVblankLine, 0);
}

u8 pixel_at(u32 x, u32 y) { return u8(frame_pixels[y * kFrameWidth + x]); }

TEST(PpuSprites, EightByEightFlipsAndPalettes) {
  struct Case {
    u8 attributes;
    bool mirrored;  // row r lights column 7 - r instead of column r
  };
  const Case cases[] = {{0x00, false}, {0x40, true}, {0x80, true}, {0xC0, false}, {0x02, false}};
  for (const Case& c : cases) {
    power_on_console();
    place_sprites({{50, 1, c.attributes, 100}});
    render_frame();
    const u8 colour = u8(0x10 | (c.attributes & 3) << 2 | 1);
    for (u32 r = 0; r < 8; ++r) {
      const u32 lit = c.mirrored ? 7 - r : r;
      for (u32 col = 0; col < 8; ++col)
        EXPECT_EQ(pixel_at(100 + col, 51 + r), col == lit ? colour : 0) << int(c.attributes) << " row " << r;
    }
    EXPECT_EQ(pixel_at(100, 50), 0);
    EXPECT_EQ(pixel_at(100, 59), 0);
  }
}

TEST(PpuSprites, EightBySixteenTakeTheTableFromTheTileAndSwapHalvesWhenFlipped) {
  struct Case {
    u8 tile;
    u8 attributes;
    u8 top, bottom;  // pattern values of the two halves on screen
  };
  const Case cases[] = {{2, 0x00, 1, 2}, {2, 0x80, 2, 1}, {3, 0x00, 3, 1}, {3, 0x80, 1, 3}};
  for (const Case& c : cases) {
    power_on_console();
    place_sprites({{60, c.tile, c.attributes, 40}});
    render_frame(kRenderAll, 0x20);
    for (u32 r = 0; r < 16; ++r)
      EXPECT_EQ(pixel_at(44, 61 + r), 0x10 | (r < 8 ? c.top : c.bottom))
          << int(c.tile) << "/" << int(c.attributes) << " row " << r;
    EXPECT_EQ(pixel_at(44, 77), 0);
  }
}

TEST(PpuSprites, PriorityBitPutsTheSpriteBehindOpaqueBackground) {
  struct Case {
    bool background;
    u8 attributes;
    u8 shown;
  };
  const Case cases[] = {{false, 0x20, 0x11}, {true, 0x20, 0x01}, {true, 0x00, 0x11}};
  for (const Case& c : cases) {
    power_on_console();
    if (c.background) opaque_background();
    place_sprites({{90, kOpaqueTile, c.attributes, 30}});
    render_frame();
    EXPECT_EQ(pixel_at(33, 94), c.shown) << c.background << int(c.attributes);
  }
}

TEST(PpuSprites, OverflowFlagFollowsTheConsolesScan) {
  const Sprite on{100, 0, 0, 0};
  const Sprite off{200, 0, 0, 0};
  struct Case {
    const char* what;
    std::vector<Sprite> sprites;
    u8 mask, control;
    u8 overflow;
  };
  const std::vector<Sprite> eight(8, on);
  auto eight_then = [&](std::vector<Sprite> more) {
    std::vector<Sprite> all = eight;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"eight on a line", eight, kRenderAll, 0, 0},
      {"nine on a line", eight_then({on}), kRenderAll, 0, 1},
      {"background only", eight_then({on}), 0x08, 0, 1},
      {"sprites only", eight_then({on}), 0x10, 0, 1},
      {"rendering off", eight_then({on}), 0x00, 0, 0},
      // After eight, a miss steps sprite and byte index together: the tile byte of the next
      // sprite is taken as its Y.
      {"tile byte read as Y", eight_then({off, {200, 100, 0, 0}}), kRenderAll, 0, 1},
      {"ninth sprite missed", eight_then({off, {100, 0, 0, 0}}), kRenderAll, 0, 0},
      {"Y 239 still counts", std::vector<Sprite>(9, {239, 0, 0, 0}), kRenderAll, 0, 1},
      {"Y 240 is off screen", std::vector<Sprite>(9, {240, 0, 0, 0}), kRenderAll, 0, 0},
      {"8x8 lines apart", eight_then({{92, 0, 0, 0}}), kRenderAll, 0x00, 0},
      {"8x16 reach the line", eight_then({{92, 0, 0, 0}}), kRenderAll, 0x20, 1},
  };
  for (const Case& c : cases) {
    power_on_console();
    place_sprites(c.sprites);
    render_frame(c.mask, c.control);
    EXPECT_EQ(ppu.overflow, c.overflow) << c.what;
  }
}

TEST(PpuSpriteZero, HitNeedsOpaquePixelsOutsideTheClippedColumnAndBeforeX255) {
  struct Case {
    u8 x;
    u8 mask;
    bool background;
    u8 hit;
  };
  const Case cases[] = {
      {100, kRenderAll, true, 1}, {100, kRenderAll, false, 0},  // transparent background
      {255, kRenderAll, true, 0},                               // its only column is x = 255
      {0, 0x18, true, 0},                                       // both left columns clipped
      {0, 0x1C, true, 0},                                       // background clipped there
      {0, 0x1A, true, 0},                                       // sprites clipped there
      {4, 0x18, true, 1},                                       // the right half reaches x = 8
  };
  for (const Case& c : cases) {
    power_on_console();
    if (c.background) opaque_background();
    place_sprites({{50, kOpaqueTile, 0, c.x}});
    render_frame(c.mask);
    EXPECT_EQ(ppu.s0hit, c.hit) << int(c.x) << " " << int(c.mask) << c.background;
  }
}

TEST(PpuSpriteZero, FlagAndStatusFollowTheHitTwoAndThreeDotsLater) {
  struct Case {
    u16 dot;  // checked after the begin half of this dot of line 51
    u8 s0hit, s0hit_late;
  };
  // The first hit pixel is x = 100, composed at dot 101.
  const Case cases[] = {{102, 0, 0}, {103, 1, 0}, {104, 1, 1}};
  for (const Case& c : cases) {
    power_on_console();
    opaque_background();
    place_sprites({{50, kOpaqueTile, 0, 100}});
    ppu_write_register(0x2001, kRenderAll);
    run_to_frame_start();
    run_to(51, c.dot);
    EXPECT_EQ(ppu.s0hit, c.s0hit) << c.dot;
    EXPECT_EQ(ppu.s0hit_late, c.s0hit_late) << c.dot;
  }
}

TEST(PpuSpriteZero, OamAddressAtEvaluationStartPicksTheSpriteThatCounts) {
  struct Case {
    bool move_address;  // $2003 = 4 early on line 50
    u8 hit_by_line_52;
  };
  const Case cases[] = {{false, 0}, {true, 1}};
  for (const Case& c : cases) {
    power_on_console();
    opaque_background();
    place_sprites({{200, kOpaqueTile, 0, 100}, {50, kOpaqueTile, 0, 100}});
    ppu_write_register(0x2001, kRenderAll);
    run_to_frame_start();
    run_to(50, 10);
    if (c.move_address) ppu_write_register(0x2003, 4);
    run_to(52, 0);
    EXPECT_EQ(ppu.s0hit, c.hit_by_line_52) << c.move_address;
  }
}

TEST(PpuSpriteFetch, PatternAddressesReachTheBusWithTheSpriteTable) {
  struct Case {
    u8 control;
    u16 a12;  // bit 12 of the bus during each slot's pattern phases
  };
  // Empty slots fetch tile $FF: in 8x16 mode that selects the second table.
  const Case cases[] = {{0x00, 0x0000}, {0x08, 0x1000}, {0x10, 0x0000}, {0x20, 0x1000}};
  for (const Case& c : cases) {
    power_on_console();
    ppu_write_register(0x2000, c.control);
    ppu_write_register(0x2001, kRenderAll);
    for (u16 slot = 0; slot < 8; ++slot) {
      run_to(20, u16(258 + slot * 8));
      EXPECT_EQ(ppu.vbus & 0x3000, 0x2000) << "nametable read of slot " << slot;
      run_to(20, u16(261 + slot * 8));
      EXPECT_EQ(ppu.vbus & 0x1000, c.a12) << int(c.control) << " slot " << slot;
    }
  }
}

TEST(PpuSpriteFetch, EmptySlotsLoadTransparentPatterns) {
  power_on_console();
  fill_tile(0x1000, 0xFF, 0xFF, 0xFF);
  ppu_write_register(0x2000, 0x08);
  ppu_write_register(0x2001, kRenderAll);
  run_to(20, 321);
  for (u32 unit = 0; unit < 8; ++unit) {
    EXPECT_EQ(ppu.spr_lo[unit], 0) << unit;
    EXPECT_EQ(ppu.spr_hi[unit], 0) << unit;
    EXPECT_EQ(ppu.spr_x[unit], 0xFF) << unit;
  }
}

TEST(PpuOamRefresh, PalEvaluatesThroughVerticalBlankAndNtscDoesNot) {
  struct Case {
    Region region_value;
    u16 write_line, check_line;
    u8 oam_addr;
  };
  const Case cases[] = {{kPal, 250, 270, 0x00}, {kNtsc, 245, 250, 0x10}};
  for (const Case& c : cases) {
    power_on_console(c.region_value);
    run_to(c.write_line, 0);
    ppu_write_register(0x2003, 0x10);
    run_to(c.check_line, 300);
    EXPECT_EQ(ppu.oam_addr, c.oam_addr) << int(c.region_value);
  }
}

void fill_oam_with_indices() {
  for (u32 i = 0; i < 256; ++i) oam[i] = u8(0x80 | (i & 0x7F));
}

// Row 10 is where the secondary-OAM index stands just after dot 20: the clear steps it once
// every two dots.
TEST(PpuOamCorruption, RowZeroLandsOnTheCapturedRowWhenRenderingResumes) {
  struct Case {
    int alignment;
    u16 on_line;      // rendering is switched off at line 100 after dot 20, on again here
    u16 before_line;  // not yet copied after the begin of this line's dot 0
    u16 after_line;   // checked after the begin of this line's dot 10
    bool copied;
  };
  // Switched on again on a rendered line, the copy is dropped at every alignment; switched on in
  // vertical blank, the pre-render line copies.
  const Case cases[] = {
      {0, 110, 110, 111, false},
      {3, 110, 110, 111, false},
      {0, 250, 255, 261, true},
      {2, 250, 255, 261, true},
  };
  for (const Case& c : cases) {
    power_on_console(kNtsc, c.alignment);
    ppu_write_register(0x2001, kRenderAll);
    fill_oam_with_indices();
    run_to(100, 20);
    ppu_write_register(0x2001, 0x00);
    run_to(c.before_line, 0);
    EXPECT_EQ(oam[80], 0x80 | 80) << "no copy while rendering is off";
    EXPECT_EQ(ppu_mode, kModeIdle) << "the capture leaves nothing for the slow path";
    run_to(c.on_line, 20);
    ppu_write_register(0x2001, kRenderAll);
    run_to(c.after_line, 10);
    std::array<u8, 8> row{};
    std::memcpy(row.data(), &oam[80], 8);
    std::array<u8, 8> expected{};
    for (u32 i = 0; i < 8; ++i) expected[i] = u8(c.copied ? 0x80 | i : 0x80 | (80 + i));
    EXPECT_EQ(row, expected) << c.alignment << " " << c.on_line;
    EXPECT_EQ(oam[88], 0x80 | 88);
    EXPECT_EQ(ppu.oamc_pending, 0);
  }
}

TEST(PpuPaletteCorruption, LeavingPaletteSpaceMergesEntriesOnlyAtAlignmentTwo) {
  struct Case {
    int alignment;
    u8 entry9;
  };
  // v goes from $3F05 to $2009: entry 9 becomes (P8 AND P9) OR (P0 AND (P8 OR P9)).
  const Case cases[] = {{2, 0x01}, {0, 0x0F}, {1, 0x0F}};
  for (const Case& c : cases) {
    power_on_console(kNtsc, c.alignment);
    palette_ram[0] = 0x01;
    palette_ram[8] = 0x30;
    palette_ram[9] = 0x0F;
    run_to(50, 100);
    ppu_write_register(0x2006, 0x3F);
    ppu_write_register(0x2006, 0x05);
    run_to(50, 110);
    ppu_write_register(0x2006, 0x20);
    ppu_write_register(0x2006, 0x09);
    run_to(50, 130);
    EXPECT_EQ(palette_ram[9], c.entry9) << c.alignment;
    EXPECT_EQ(palette_ram[8], 0x30);
    EXPECT_EQ(ppu.palc_v_left, 0);
  }
}

TEST(PpuPaletteCorruption, SwitchingRenderingOffInsidePaletteSpaceRewritesEntries) {
  struct Case {
    int alignment;
    bool rewritten;
  };
  const Case cases[] = {{2, true}, {0, false}};
  for (const Case& c : cases) {
    power_on_console(kNtsc, c.alignment);
    opaque_background();
    // Nametable 3 and fine Y 3: v is at $3C00 and above on every fourth line.
    ppu_write_register(0x2006, 0x3C);
    ppu_write_register(0x2006, 0x00);
    ppu_write_register(0x2001, kRenderAll);
    run_to_frame_start();
    run_to(8, 96);
    ASSERT_GE(ppu.v & 0x3FFF, 0x3C00);
    ppu_write_register(0x2001, 0x00);
    run_to(8, 100);
    // A pixel of value 1 with v on entry 14 (coarse X 14): entries 14 and 15 take entry 13.
    EXPECT_EQ(palette_ram[14], c.rewritten ? 13 : 14) << c.alignment;
    EXPECT_EQ(palette_ram[15], c.rewritten ? 13 : 15) << c.alignment;
    EXPECT_EQ(palette_ram[1], 1);
    EXPECT_EQ(palette_ram[0x1E], 0x1E);
    EXPECT_EQ(ppu.palc_disabled, 0);
    run_to(9, 0);
    EXPECT_EQ(ppu_mode, kModeIdle);
  }
}

}  // namespace
}  // namespace tw::test
