#pragma once
// The game's world as the console picture showed it, kept per picture line by world position, so
// that a wide picture can show what scrolled out of the nametables. What is older than a while fades
// to the bars: the game may have changed it since.
#include "base/types.h"

namespace tw {

void forget_world();
// One line's background from world x on, `count` pixels, seen at frame `seen_at` with the line's vertical
// origin in the nametables.
void remember_world(int line, i64 world_x, int origin_y, const u32* colours, int count, u64 seen_at);
// The remembered pixel faded by its age; false when the line never showed that place at that origin.
bool recall_world(int line, i64 world_x, int origin_y, u64 now, u32& colour);

}  // namespace tw
