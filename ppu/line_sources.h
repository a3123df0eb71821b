#pragma once
// What the visible lines were drawn from, for pictures wider than the console's: per line the
// board's pattern windows and nametable pages at the line's first dot and whether a register
// write moved the scroll within the line, and per frame the nametable tiles $2007 wrote. Kept only
// while a wide picture asks for it; nothing emulated reads it, so runs and hashes stay the same.
#include "base/types.h"
#include "ppu/ppu_state.h"

namespace tw {

// Offsets rather than pointers: a picture may be asked for after another game's CHR took the place.
struct LineSource {
  u32 pattern_offset[8];  // into the cartridge's CHR memory, per 1 KiB window
  u16 nametable_page[4];  // into nametable RAM, per nametable quarter
  u8 map_known;           // the board's windows could be read without asking the board
  u8 disturbed;           // $2000, $2001, $2005 or $2006 written while the line was drawn
};

// Per nametable RAM page, per tile row: bit c for column c.
struct WrittenTiles {
  u32 rows[4][30];
};

extern bool line_sources_wanted;
extern LineSource line_sources[kFrameHeight];
// Since the last take_written_tiles.
extern WrittenTiles written_tiles;

// Forgets every line's source, as when recording starts.
void forget_line_sources();
// Dot 1 of a visible line.
void record_line_source();
// Before a register write takes effect, with the picture unit caught up to it.
void note_register_write(u16 address);
WrittenTiles take_written_tiles();

}  // namespace tw
