// The remembered world: a place is recalled only on its line, at its world position and vertical
// origin, and fades to the bars after a while.
#include <gtest/gtest.h>

#include "present/world_memory.h"

namespace tw {
namespace {

TEST(WorldMemory, RecallsWhatTheLineShowedThereAndFadesIt) {
  forget_world();
  const u32 tile[8] = {0xFF204080u, 0xFF204080u, 0xFF204080u, 0xFF204080u,
                       0xFF204080u, 0xFF204080u, 0xFF204080u, 0xFFFFFFFFu};
  remember_world(100, 1000, 16, tile, 8, 50);
  const struct {
    const char* what;
    int line;
    i64 world_x;
    int origin_y;
    u64 now;
    bool known;
    u32 colour;
  } cases[] = {
      {"as seen", 100, 1000, 16, 50, true, 0xFF204080u},
      {"its last pixel", 100, 1007, 16, 50, true, 0xFFFFFFFFu},
      {"ten seconds on", 100, 1000, 16, 650, true, 0xFF204080u},
      {"half faded", 100, 1000, 16, 950, true, 0xFF102040u},
      {"faded out", 100, 1000, 16, 1250, true, 0xFF000000u},
      {"another line", 101, 1000, 16, 50, false, 0},
      {"another origin", 100, 1000, 24, 50, false, 0},
      {"the same place a lap of the memory on", 100, 1000 + 2048, 16, 50, false, 0},
      {"the column beside", 100, 1008, 16, 50, false, 0},
  };
  for (const auto& c : cases) {
    u32 colour = 0;
    EXPECT_EQ(recall_world(c.line, c.world_x, c.origin_y, c.now, colour), c.known) << c.what;
    EXPECT_EQ(colour, c.colour) << c.what;  // left alone when nothing is known
  }
  forget_world();
  u32 colour = 0;
  EXPECT_FALSE(recall_world(100, 1000, 16, 50, colour));
}

}  // namespace
}  // namespace tw
