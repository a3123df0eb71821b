#include "ppu/ppu_output.h"

#include <cstddef>
#include <cstring>

#include "base/console.h"
#include "ppu/line_sources.h"
#include "ppu/ppu.h"
#include "ppu/ppu_background.h"
#include "ppu/ppu_bus.h"
#include "ppu/ppu_corruption.h"
#include "ppu/ppu_sprite_units.h"

namespace tw {

namespace {

// With rendering off the picture shows the backdrop, unless v points into palette space.
u8 blanked_palette_index() {
  if ((ppu.v & 0x3F00) != 0x3F00) return 0;
  return palette_index(ppu.v);
}

struct BackgroundPixel {
  u8 pixel;
  u8 palette;
};

// The four background registers are read as one word shifted left by fine X: bits 15 and 31 are
// then bit 15 - fine_x of the pattern registers, bits 39 and 55 bit 7 - fine_x of the attribute
// registers.
u8 pattern_bits(u64 shifted) { return u8((shifted >> 15 & 1) | (shifted >> 30 & 2)); }
u8 attribute_bits(u64 shifted) { return u8((shifted >> 39 & 1) | (shifted >> 54 & 2)); }

BackgroundPixel background_pixel_of(u64 word, u32 x) {
  if (!ppu.show_bg || (x < 8 && !ppu.show_bg8)) return {0, 0};
  word <<= ppu.fine_x;
  const u8 pixel = pattern_bits(word);
  if (!pixel) return {0, 0};
  return {pixel, attribute_bits(word)};
}

// One hit per frame, never at x = 255 nor where the left column is clipped.
void test_sprite_zero_hit(const SpritePixel& sprite, u8 background, u32 x) {
  if (sprite.unit != 0 || !ppu.can_s0hit || !ppu.cur_has_s0 || !ppu.show_bg || !background) return;
  if ((x < 8 && !ppu.show_spr8) || x >= 255) return;
  ppu.s0hit_pending1 = 1;
  ppu.can_s0hit = 0;
}

}  // namespace

u8 composed_colour() {
  const u32 x = ppu.dot - 1u;
  const BackgroundPixel bg = background_pixel_of(background_registers(), x);
  opacity_map[ppu.scanline][x] = bg.pixel != 0;
  u8 pixel = bg.pixel;
  u8 palette = bg.palette;
  SpritePixel sprite;
  if (ppu.show_spr && (x >= 8 || ppu.show_spr8) && sprite_pixel(sprite)) {
    test_sprite_zero_hit(sprite, bg.pixel, x);
    if (!bg.pixel || !(sprite.attribute & 0x20)) {
      pixel = sprite.pixel;
      palette = u8(4 | (sprite.attribute & 3));
    }
  }
  const u8 index = rendering_enabled() ? u8(pixel | palette << 2) : blanked_palette_index();
  if (ppu.palc_disabled | ppu.palc_v_left) apply_palette_corruption(index & 3);
  return palette_ram[index] & 0x3F;
}

void compose_background_tile(u16 first, u8* colours) {
  u8* opacity = opacity_map[ppu.scanline] + (first - 1u);
  // Pixels left of x = 8 show only with their own enable.
  const bool shown = ppu.show_bg && (first > 8 || ppu.show_bg8);
  u64 word = background_registers();
  const u32 fine_x = ppu.fine_x;
  for (u32 i = 0; i < 8; ++i) {
    const u64 shifted = word << fine_x;
    const u32 pixel = shown ? pattern_bits(shifted) : 0;
    opacity[i] = pixel != 0;
    colours[i] = palette_ram[pixel ? pixel | attribute_bits(shifted) << 2 : 0] & 0x3F;
    word = shifted_background(word);
  }
  store_background_registers(word);
}

void compose_idle_pixel() {
  opacity_map[ppu.scanline][ppu.dot - 1u] = 0;
  ppu.color[0] = palette_ram[blanked_palette_index()] & 0x3F;
}

void write_line_log() {
  u8* record = line_log[ppu.scanline];
  record[0] = u8(ppu.v);
  record[1] = u8(ppu.v >> 8);
  record[2] = ppu.fine_x;
  record[3] = u8(ppu.sprite_table << 3 | ppu.bg_table << 4 | ppu.sprite16 << 5);
  record[4] = u8(ppu.greyscale | ppu.show_bg8 << 1 | ppu.show_spr8 << 2 | ppu.show_bg << 3 | ppu.show_spr << 4 |
                 ppu.emphasis << 5);
  record[5] = 0;
  if (line_sources_wanted) record_line_source();
}

}  // namespace tw
