/*
 * Keeps a 2048-pixel ring per picture line, indexed by world x, with a tag per eight-pixel column
 * holding the whole world column, the origin and the frame it was seen. Recall accepts a pixel
 * only when its column's tag matches exactly, so places 2048 pixels apart that share a slot are
 * not confused.
 */
#include "present/world_memory.h"

#include <cstring>

#include "ppu/ppu_state.h"

namespace tw {

namespace {

constexpr int kWidth = 2048;  // pixels of the world kept per line
constexpr int kColumns = kWidth / 8;
// Ten seconds shown as seen, then ten seconds of fading.
constexpr u64 kFreshFrames = 600;
constexpr u64 kFadeFrames = 600;

struct ColumnTag {
  i64 world_column;
  i32 origin_y;
  u32 seen;  // frame + 1; 0 never
};

struct WorldMemory {
  u32 colours[kFrameHeight][kWidth];
  ColumnTag tags[kFrameHeight][kColumns];
};
WorldMemory memory;

u32 faded(u32 colour, u64 age) {
  if (age <= kFreshFrames) return colour;
  if (age >= kFreshFrames + kFadeFrames) return 0xFF000000u;
  // Between 600 and 1200 frames of age the colour scales by keep / 256: at age 900 keep is 128,
  // which gives half brightness.
  const u32 keep = u32(256 * (kFreshFrames + kFadeFrames - age) / kFadeFrames);
  const u32 red_blue = ((colour & 0xFF00FFu) * keep >> 8) & 0xFF00FFu;
  const u32 green = ((colour & 0x00FF00u) * keep >> 8) & 0x00FF00u;
  return 0xFF000000u | red_blue | green;
}

}  // namespace

// Clears only the tags; with seen at 0 every recall fails, so the colours need no clearing.
void forget_world() { std::memset(memory.tags, 0, sizeof memory.tags); }

void remember_world(int line, i64 world_x, int origin_y, const u32* colours, int count, u64 seen_at) {
  for (int i = 0; i < count; ++i) {
    const i64 x = world_x + i;
    memory.colours[line][x & (kWidth - 1)] = colours[i];
    memory.tags[line][(x >> 3) & (kColumns - 1)] = {x >> 3, origin_y, u32(seen_at + 1)};
  }
}

bool recall_world(int line, i64 world_x, int origin_y, u64 now, u32& colour) {
  const ColumnTag& tag = memory.tags[line][(world_x >> 3) & (kColumns - 1)];
  if (!tag.seen || tag.world_column != world_x >> 3 || tag.origin_y != origin_y) return false;
  colour = faded(memory.colours[line][world_x & (kWidth - 1)], now + 1 - tag.seen);
  return true;
}

}  // namespace tw
