#pragma once
// Dots 0-256 of the sprite half: secondary OAM is cleared, then OAM is scanned for the sprites
// of the next line, with the console's faulty address steps once eight have been found.
#include "base/types.h"

namespace tw {

// Dots 0-64.
void clear_secondary_oam(bool prerender);
// Dots 65-256.
void evaluate_sprites(bool prerender);
// Both dots of a visible line's pair from `odd_dot` (3-61 or 67-253) at once, with their OAM buffer
// and latch, when all they do is clear a secondary-OAM byte or step past a sprite out of range or
// after the scan has wrapped; false, with nothing done, otherwise.
bool quick_sprite_pair(u16 odd_dot);

}  // namespace tw
