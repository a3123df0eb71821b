/*
 * For each visible line, records which CHR windows and nametable pages the board had mapped at dot
 * 1, and whether a $2000, $2001, $2005 or $2006 write landed while the line was drawn. Separately,
 * it collects a bitmap of nametable tiles written through $2007. take_written_tiles hands the
 * bitmap over and clears it.
 */
#include "ppu/line_sources.h"

#include <cstring>

#include "cart/cartridge.h"
#include "cart/mapper.h"

namespace tw {

bool line_sources_wanted = false;
LineSource line_sources[kFrameHeight];
WrittenTiles written_tiles;

namespace {

bool drawing_line() { return is_visible_line() && ppu.dot >= 1 && ppu.dot <= 256 && rendering_enabled(); }

// Attribute bytes are left out: games rewrite them for whole blocks that have not changed.
void note_nametable_write(u16 address) {
  // Palette addresses and pattern space below $2000 are not nametables, so they are skipped.
  if ((address & 0x3F00) == 0x3F00 || address < 0x2000) return;
  const u32 offset = address & 0x3FF;
  if (offset >= 0x3C0) return;
  // The page comes from the board's nametable mapping. For example, $2445 marks row 2 (0x45 >> 5)
  // and column 5 of whichever page backs that quarter.
  const u32 page = nametable_address(u16(0x2000 | (address & 0xFFF))) >> 10 & 3;
  written_tiles.rows[page][offset >> 5] |= 1u << (offset & 31);
}

}  // namespace

void forget_line_sources() { std::memset(line_sources, 0, sizeof line_sources); }

void record_line_source() {
  LineSource& line = line_sources[ppu.scanline];
  line.disturbed = 0;
  PpuFetchMap map;
  line.map_known = peek_ppu_fetch_map(map);
  if (!line.map_known) return;
  // Stored as offsets from the start of CHR memory, not as pointers.
  for (u32 window = 0; window < 8; ++window) line.pattern_offset[window] = u32(map.pattern[window] - cart.chr.data());
  std::memcpy(line.nametable_page, map.nametable_page, sizeof line.nametable_page);
}

void note_register_write(u16 address) {
  switch (address & 7) {
    case 0:
    case 1:
    case 5:
    case 6:
      if (drawing_line()) line_sources[ppu.scanline].disturbed = 1;
      break;
    // This runs before the write takes effect, so v still holds the address the $2007 write goes
    // to.
    case 7: note_nametable_write(ppu.v & 0x3FFF); break;
    default: break;
  }
}

WrittenTiles take_written_tiles() {
  const WrittenTiles taken = written_tiles;
  std::memset(&written_tiles, 0, sizeof written_tiles);
  return taken;
}

}  // namespace tw
