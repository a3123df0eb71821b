#pragma once
// Dots 0-256 of the sprite half: secondary OAM is cleared, then OAM is scanned for the sprites
// of the next line, with the console's faulty address steps once eight have been found.
#include "core/types.h"

namespace tw {

// Dots 0-64.
void clear_secondary_oam(bool prerender);
// Dots 65-256.
void evaluate_sprites(bool prerender);

}  // namespace tw
