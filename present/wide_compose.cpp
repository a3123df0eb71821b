#include "present/wide_compose.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/console.h"
#include "cart/cartridge.h"
#include "ppu/colour_table.h"
#include "ppu/line_sources.h"
#include "ppu/ppu_output.h"
#include "ppu/ppu_state.h"
#include "present/world_memory.h"

namespace tw {

namespace {

struct ScrollKey {
  int x, origin_y;
  bool operator==(const ScrollKey&) const = default;
};

constexpr int kHeight = int(kFrameHeight);
constexpr u32 kBar = 0xFF000000u;
// Of the 512 pixels of a nametable pair the console shows 256; the other 256 are split between the
// two sides, past which the nametables would show the console's own pixels again.
constexpr int kPairReach = 128;
constexpr int kPairWidth = 512;
// A column the game wrote in this frame or the one before is still being rewritten.
constexpr u64 kRewriteFrames = 2;
// More columns than this written in one frame is a whole screen loaded, not a scroll's seam.
constexpr int kSeamColumnsMax = 4;
constexpr ScrollKey kNoScroll{-1, 0};

// Where a line's pixels come from in the nametable pair it was drawn from.
struct LineScroll {
  bool drawn;    // background on, banks known, no mid-line scroll change, a real tile row
  int x;         // pair x of the console's pixel 0
  int origin_y;  // pair y of the picture's line 0 at this line's scroll, the same down a playfield
  u8 coarse_y, fine_y, pair_row, bg_table, emphasis, greyscale;
};

struct ComposeState {
  u64 frame = 0;
  // Frame of the last write of two or more tiles of a column, per nametable RAM page; 0 never.
  u64 column_written[4][32] = {};
  ScrollKey previous_keys[kFrameHeight] = {};
  ScrollKey keys[kFrameHeight] = {};
  ScrollKey playfield = kNoScroll;
  // World x of the playfield's console pixel 0: its scroll with every wrap of the pair counted.
  i64 world_x = 0;
};
ComposeState state;

// Every window still inside the CHR memory: the cartridge may have changed since the line was drawn.
bool windows_in_chr(const LineSource& source) {
  for (const u32 offset : source.pattern_offset)
    if (size_t(offset) + 0x400 > cart.chr.size()) return false;
  return true;
}

LineScroll line_scroll(int y) {
  const u8* record = line_log[y];
  const u16 v = u16(record[0] | record[1] << 8);
  LineScroll line{};
  const int coarse_x = (v & 31) | ((v >> 10) & 1) << 5;
  // v is two tiles ahead at the line's first dot: they were fetched at the end of the line before.
  line.x = (coarse_x * 8 + record[2] - 16) & (kPairWidth - 1);
  line.coarse_y = u8((v >> 5) & 31);
  line.fine_y = u8(v >> 12 & 7);
  line.pair_row = u8(v >> 11 & 1);
  line.origin_y = line.pair_row * 240 + line.coarse_y * 8 + line.fine_y - y;
  line.bg_table = record[3] >> 4 & 1;
  line.greyscale = record[4] & 1;
  line.emphasis = u8(record[4] >> 5);
  const bool background_on = record[4] & 8;
  line.drawn = background_on && line.coarse_y < 30 && line_sources[y].map_known && !line_sources[y].disturbed &&
               windows_in_chr(line_sources[y]);
  return line;
}

// The scroll most drawn lines share: the playfield's.
ScrollKey playfield_key() {
  ScrollKey best = kNoScroll;
  int best_count = 0;
  for (int y = 0; y < kHeight; ++y) {
    if (state.keys[y] == kNoScroll || (y > 0 && state.keys[y] == state.keys[y - 1])) continue;
    int count = 0;
    for (int other = 0; other < kHeight; ++other) count += state.keys[other] == state.keys[y];
    if (count > best_count) best = state.keys[y], best_count = count;
  }
  return best;
}

struct LineView {
  const LineScroll& scroll;
  const LineSource& source;
};

u32 nametable_page(const LineView& line, int pair_column) {
  return line.source.nametable_page[line.scroll.pair_row * 2 + (pair_column >> 5)];
}

// The nametables repeat the console's own pixels when both halves of the row are one page.
bool pair_is_wide(const LineView& line) { return nametable_page(line, 0) != nametable_page(line, 32); }

bool column_rewritten(const LineView& line, int pair_column) {
  const u64 written = state.column_written[nametable_page(line, pair_column) >> 10][pair_column & 31];
  return written && state.frame - written < kRewriteFrames;
}

// The column written last: past it the nametables hold the other side's world.
int seam_column(const LineView& line) {
  int seam = -1;
  u64 newest = 0;
  for (int column = 0; column < 64; ++column) {
    const u64 written = state.column_written[nametable_page(line, column) >> 10][column & 31];
    if (written > newest) newest = written, seam = column;
  }
  return seam;
}

// The line's eight pixels of a nametable column, through the line's windows and the frame's palette.
void tile_colours(const LineView& line, int pair_column, u32* colours) {
  const LineScroll& s = line.scroll;
  const u32 page = nametable_page(line, pair_column);
  const int tile_column = pair_column & 31;
  const u8 tile = nametable_ram[page | u32(s.coarse_y) * 32 | u32(tile_column)];
  const u8 attribute = nametable_ram[page | 0x3C0u | u32(s.coarse_y >> 2) * 8 | u32(tile_column >> 2)];
  const u8 palette = u8(attribute >> ((s.coarse_y & 2) * 2 + (tile_column & 2)) & 3);
  const u32 address = u32(s.bg_table) * 0x1000 + u32(tile) * 16 + s.fine_y;
  const u8* window = cart.chr.data() + line.source.pattern_offset[address >> 10];
  const u8 low = window[address & 0x3FF];
  const u8 high = window[(address + 8) & 0x3FF];
  const u8 emphasis = region.region == kPal ? kPalEmphasis[s.emphasis & 7] : s.emphasis;
  u32 palette_colours[4];
  for (int pixel = 0; pixel < 4; ++pixel) {
    u8 value = palette_ram[pixel ? palette * 4 + pixel : 0] & 0x3F;
    if (s.greyscale) value &= 0x30;
    palette_colours[pixel] = colour_of(u16(emphasis << 6 | value));
  }
  for (int i = 0; i < 8; ++i) {
    const int bit = 7 - i;
    colours[i] = palette_colours[(low >> bit & 1) | (high >> bit & 1) << 1];
  }
}

// One side of a line, from the console picture outward (`step` +1 to the right, -1 to the left): the
// nametables up to the seam or the rewritten column, then the remembered world, else the bar.
struct SidePlan {
  int first_x;  // picture x next to the console picture
  int step;
  int reach;        // pixels of the side
  int pair_reach;   // of which the nametables may give
  bool remembered;  // the line follows the playfield, whose world is remembered
};

void compose_side(const LineView& line, const SidePlan& side, u32* row, int y) {
  const int seam = seam_column(line);
  const int start = side.step > 0 ? line.scroll.x + 256 : line.scroll.x - 1;
  const i64 world_start = side.step > 0 ? state.world_x + 256 : state.world_x - 1;
  bool from_pair = side.pair_reach > 0;
  int column = -1;
  u32 tile[8];
  for (int d = 0; d < side.reach; ++d) {
    u32& pixel = row[side.first_x + side.step * d];
    const int pair_x = (start + side.step * d) & (kPairWidth - 1);
    // Past the first column the nametables cannot give, they give nothing more.
    if (from_pair && pair_x >> 3 != column) {
      column = pair_x >> 3;
      from_pair = column != seam && !column_rewritten(line, column);
      if (from_pair) tile_colours(line, column, tile);
    }
    from_pair = from_pair && d < side.pair_reach;
    if (from_pair)
      pixel = tile[pair_x & 7];
    else if (side.remembered)
      recall_world(y, world_start + side.step * d, line.scroll.origin_y, state.frame, pixel);
  }
}

void fill_bars(u32* row, int width, int x0) {
  for (int x = 0; x < x0; ++x) row[x] = row[width - 1 - x] = kBar;
}

void note_line_keys() {
  std::copy(std::begin(state.keys), std::end(state.keys), std::begin(state.previous_keys));
  for (int y = 0; y < kHeight; ++y) {
    const LineScroll line = line_scroll(y);
    state.keys[y] = line.drawn ? ScrollKey{line.x, line.origin_y} : kNoScroll;
  }
}

// True when the frame loaded a whole screen rather than a seam.
bool note_rewritten_columns() {
  const WrittenTiles written = take_written_tiles();
  int columns = 0;
  bool rewritten[4][32] = {};
  for (int page = 0; page < 4; ++page) {
    for (int column = 0; column < 32; ++column) {
      int tiles = 0;
      for (int row = 0; row < 30; ++row) tiles += written.rows[page][row] >> column & 1;
      if (tiles < 2) continue;
      rewritten[page][column] = true;
      ++columns;
    }
  }
  if (columns > kSeamColumnsMax) {
    for (auto& page : state.column_written)
      for (u64& frame : page) frame = 0;
    return true;
  }
  for (int page = 0; page < 4; ++page)
    for (int column = 0; column < 32; ++column)
      if (rewritten[page][column]) state.column_written[page][column] = state.frame;
  return false;
}

// The pair wraps every 512 pixels; a frame's scroll moves less than half of that.
void follow_playfield() {
  const ScrollKey key = playfield_key();
  if (key == kNoScroll) return;
  if (state.playfield == kNoScroll)
    state.world_x = key.x;
  else
    state.world_x += ((key.x - state.playfield.x + kPairWidth / 2) & (kPairWidth - 1)) - kPairWidth / 2;
  state.playfield = key;
}

// The whole tiles of the playfield's lines inside the console picture, with their world position.
void remember_playfield() {
  for (int y = 0; y < kHeight; ++y) {
    if (state.playfield == kNoScroll || !(state.keys[y] == state.playfield)) continue;
    const LineScroll scroll = line_scroll(y);
    const LineView line{scroll, line_sources[y]};
    const int skipped = (8 - (scroll.x & 7)) & 7;
    for (int x = skipped; x + 8 <= 256; x += 8) {
      const int column = ((scroll.x + x) & (kPairWidth - 1)) >> 3;
      if (column_rewritten(line, column)) continue;
      u32 tile[8];
      tile_colours(line, column, tile);
      remember_world(y, state.world_x + x, scroll.origin_y, tile, 8, state.frame);
    }
  }
}

// The board's windows changed between this line's start and the next's: the switch may have come while
// this line was drawn.
bool windows_switched_after(int y) {
  if (y + 1 >= kHeight || !line_sources[y + 1].map_known) return false;
  const LineSource& line = line_sources[y];
  const LineSource& next = line_sources[y + 1];
  return std::memcmp(line.pattern_offset, next.pattern_offset, sizeof line.pattern_offset) != 0 ||
         std::memcmp(line.nametable_page, next.nametable_page, sizeof line.nametable_page) != 0;
}

// A band that keeps its own scroll while the playfield's differs is a status bar.
bool is_status_band(int y) { return !(state.keys[y] == state.playfield) && state.keys[y] == state.previous_keys[y]; }

void compose_line(u32* row, int x0, int y) {
  const LineScroll scroll = line_scroll(y);
  if (!scroll.drawn || is_status_band(y) || windows_switched_after(y)) return;
  const LineView line{scroll, line_sources[y]};
  const int pair_reach = pair_is_wide(line) ? kPairReach : 0;
  const bool remembered = state.keys[y] == state.playfield;
  compose_side(line, {x0 + 256, 1, x0, pair_reach, remembered}, row, y);
  compose_side(line, {x0 - 1, -1, x0, pair_reach, remembered}, row, y);
}

}  // namespace

void observe_composed_frame() {
  ++state.frame;
  note_line_keys();
  if (note_rewritten_columns()) {
    forget_world();
    state.playfield = kNoScroll;
  }
  follow_playfield();
  remember_playfield();
}

void compose_sides(u32* picture, int width, int x0) {
  for (int y = 0; y < kHeight; ++y) {
    u32* row = picture + y * width;
    fill_bars(row, width, x0);
    compose_line(row, x0, y);
  }
}

}  // namespace tw
