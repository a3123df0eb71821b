/*
 * Applies the two rendering faults to OAM and palette RAM once other code has flagged them.
 * capture_oam_corruption records the row, and apply_oam_corruption later copies row 0 of OAM and
 * entry 0 of oam2 over it, unless rendering came back while the copy waited.
 * apply_palette_corruption, run at pixel composition, clears the palette triggers and rewrites
 * background entries from the composed pixel and the entry v points at.
 */
#include "ppu/ppu_corruption.h"

#include <cstring>

#include "base/console.h"

namespace tw {

namespace {

bool in_palette_space(u16 address) { return (address & 0x3F00) == 0x3F00; }

// The sixteen background entries after a corruption by a pixel of value 1-3 while v addressed
// entry h: the palette lines are driven by two entries at once and settle on wired ANDs and ORs
// of their old values. Entries not named keep their value.
void corrupt_by_pixel(u8 pixel, u8 h, const u8 (&p)[16], u8 (&n)[16]) {
  // Shared terms for the cases below. They, like every assignment in the switch, read only the old
  // values p, so the order of assignments within a case does not matter.
  const u8 j = p[3] & (p[2] | p[1]);
  const u8 k = p[7] & (p[6] | p[5]);
  const u8 l = p[11] & (p[9] | p[10]);
  const u8 m = p[5] & (p[6] | p[7]);
  const u8 nn = p[7] & (p[6] | p[13]);
  const u8 q = u8(~p[15] | p[2] | p[1] | p[3]);
  // clang-format off
  switch (pixel << 4 | h) {
    // The key holds the pixel in the high nibble and h in the low one: pixel 2 with v at $3F05
    // gives 0x25. Keys not listed, such as pixel 1 with h = 1, fall to the default and leave n as
    // the caller filled it.
    case 0x10: n[4] = p[5]; n[8] = p[9]; n[12] = p[13]; n[0] = p[0] | (p[13] & p[1]); break;
    case 0x12:
      n[14] = n[15] = p[13]; n[6] = k; n[2] = p[3] & (p[2] | p[13]); n[3] = j; n[10] = l;
      break;
    case 0x13: n[15] = p[13]; n[3] = p[3] & (p[13] | p[1]); break;
    case 0x14: n[0] = p[1]; n[8] = p[9]; n[12] = p[13]; n[4] = (p[13] & p[5]) | p[4]; break;
    case 0x16:
      n[14] = n[15] = p[13]; n[2] = j; n[6] = p[13] & (p[6] | p[7]); n[7] = m; n[10] = l;
      break;
    case 0x17: n[15] = p[13]; n[7] = p[7] & (p[13] | p[5]); break;
    case 0x18: n[0] = p[1]; n[4] = p[5]; n[12] = p[13]; n[8] = (p[9] & p[13]) | p[8]; break;
    case 0x1A:
      n[14] = n[15] = p[13]; n[2] = j; n[6] = nn; n[10] = p[10] & (p[11] | p[13]); n[11] = l;
      break;
    case 0x1B: n[15] = p[13]; n[11] = p[11] & (p[9] | p[13]); break;
    case 0x1C: n[0] = p[1]; n[4] = p[5]; n[8] = p[9]; n[12] = p[13]; break;
    case 0x1E: n[14] = n[15] = p[13]; n[2] = j; n[6] = nn; n[10] = l; break;
    case 0x1F: n[15] = p[13]; break;
    case 0x20: n[4] = p[6]; n[8] = p[10]; n[12] = p[14]; n[0] = p[0] | (p[2] & p[14]); break;
    case 0x21:
      n[13] = n[15] = p[14]; n[5] = m; n[1] = p[14] | j; n[3] = p[3] & (p[2] | p[14] | 0x3C);
      n[9] = p[9] & (p[11] | p[10]);
      break;
    case 0x23: n[15] = p[14]; n[3] = p[3] & (p[2] | p[14]); break;
    case 0x24: n[0] = p[2]; n[8] = p[10]; n[12] = p[14]; n[4] = (p[6] & p[14]) | p[4]; break;
    case 0x25:
      n[13] = n[15] = p[14]; n[1] = j; n[5] = p[5] & (p[6] | p[14]); n[7] = p[7] & (p[6] | p[14]);
      break;
    case 0x27: n[7] = p[7] & (p[6] | p[14]); break;
    case 0x28: n[0] = p[2]; n[4] = p[6]; n[12] = p[14]; n[8] = (p[14] & p[10]) | p[8]; break;
    case 0x29:
      n[13] = n[15] = p[14]; n[1] = j; n[5] = k; n[9] = p[9] & (p[14] | p[10] | 0x01);
      n[11] = p[11] & (p[14] | p[10] | 0x31);
      break;
    case 0x2B: n[15] = p[14]; n[11] = p[11] & (p[14] | p[10]); break;
    case 0x2C: n[0] = p[2]; n[4] = p[6]; n[8] = p[10]; n[12] = p[14]; break;
    case 0x2D: n[13] = n[15] = p[14]; n[1] = j; n[5] = k; n[9] = l; break;
    case 0x2F: n[15] = p[14]; break;
    case 0x30:
      n[4] = p[7] & p[4]; n[12] = p[15]; n[8] = (p[9] | p[10] | p[11] | p[15] | 0x22) & p[8];
      n[0] = p[3] | (p[15] & p[0]);
      break;
    case 0x31: n[5] = p[7]; n[9] = p[11]; n[1] = p[3] & (p[15] | p[1]); n[13] = p[15]; break;
    case 0x32:
    case 0x3E: n[2] = p[3]; n[6] = p[7]; n[10] = p[11]; n[14] = p[15]; break;
    case 0x34:
      n[0] = p[0] & (q | 0x07); n[4] = (p[7] | p[15]) & p[4]; n[8] = (~p[12] | p[11] | p[15]) & p[8];
      n[12] = p[12] | (p[7] & p[15]);
      break;
    case 0x35: n[1] = p[3]; n[9] = p[11]; n[5] = p[7] & (p[15] | p[5]); n[13] = p[15]; break;
    case 0x36: n[2] = p[3]; n[10] = p[11]; n[6] = p[7] & (p[6] | p[15]); n[14] = p[15]; break;
    case 0x38:
      n[4] = p[7]; n[0] = p[0] & (q | 0x23); n[8] = (~p[12] | p[11] | p[15]) & p[8];
      n[12] = p[12] | (p[11] & p[15]);
      break;
    case 0x39: n[1] = p[3]; n[5] = p[7]; n[9] = p[11] & (p[9] | p[15]); n[13] = p[15]; break;
    case 0x3A: n[2] = p[3]; n[6] = p[7]; n[10] = p[11] & (p[15] | p[10]); n[14] = p[15]; break;
    case 0x3C:
      n[4] = p[7]; n[12] = p[15]; n[8] = (p[11] | 0x2F) & p[8]; n[0] = p[0] & (q | 0x37);
      break;
    case 0x3D: n[1] = p[3]; n[5] = p[7]; n[9] = p[11]; n[13] = p[15]; break;
    default: break;
  }
  // clang-format on
}

void corrupt_palette(u8 pixel) {
  // old is a snapshot, so every new value comes from the entries as they were before the
  // corruption; next starts as a copy, so entries no case names survive.
  u8 old[16];
  std::memcpy(old, palette_ram, sizeof old);
  u8 next[16];
  std::memcpy(next, old, sizeof next);
  const u8 h = ppu.v & 0x0F;
  if (pixel == 0) {
    // A pixel of value 0 sets entry h to the bitwise majority of itself, entry 0 and the first
    // entry of its row. For example, v = $3F06 gives row = old[4] and next[6] = majority(old[4],
    // old[6], old[0]).
    const u8 row = old[ppu.v & 0x0C];
    next[h] = u8((row & old[h]) | (old[0] & (row | old[h])));
  } else {
    corrupt_by_pixel(pixel, h, old, next);
  }
  // Entries are stored back at six bits, as the $2007 palette path stores them.
  for (u32 i = 0; i < 16; ++i) palette_ram[i] = next[i] & 0x3F;
}

}  // namespace

// Clearing both arm flags keeps oam_corruption_armed false, so no second capture happens before
// this row is used.
void capture_oam_corruption(u8 index) {
  ppu.oamc_disabled = 0;
  ppu.oamc_disabled_now = 0;
  ppu.oamc_pending = 1;
  ppu.oamc_index = index;
}

// The row is overwritten when rendering comes back, not while the write that switched it off is
// still on its way: until that write lands the renderer has not stopped.
void apply_oam_corruption() {
  if (!ppu.oamc_pending || !(ppu.instant_bg || ppu.instant_spr) || ppu.w2001_delay) return;
  ppu.oamc_pending = 0;
  if (!ppu.oamc_reenabled) {
    // Rows are eight bytes, so index 37 selects row 5 and oam[40..47] take oam[0..7]; row 0 simply
    // copies onto itself.
    const u8 row = ppu.oamc_index & 31;
    std::memmove(&oam[row * 8], &oam[0], 8);
    ppu.oam2[row] = ppu.oam2[0];
  }
  ppu.oamc_reenabled = 0;
}

void note_address_copy(u16 old_v) {
  // Only copies on lines before the post-render line and at dots up to 256 count.
  if (ppu.scanline >= kPostRenderLine || ppu.dot > 256) return;
  if (in_palette_space(old_v) && (old_v & 0x0F) && !in_palette_space(ppu.v)) ppu.palc_v_left = 1;
}

void apply_palette_corruption(u8 pixel) {
  ppu.palc_disabled = 0;
  ppu.palc_v_left = 0;
  // Both triggers clear at every alignment, so each trigger acts at most once, but only alignment
  // 2 rewrites the entries.
  if (hw.align == 2) corrupt_palette(pixel);
}

}  // namespace tw
