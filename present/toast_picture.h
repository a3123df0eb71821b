#pragma once
// A toast drawn into a picture with a 3 x 5 pixel font, for captures made without a window: a darkened
// box at the top centre with a rule above and below, the title in the accent colour, then the body.
#include "base/types.h"

namespace tw {

// `pixels` holds `height` rows of `width` ARGB words. Lines: the title when not empty, then the body
// split at line feeds; at most 8, each cut to 95 characters, letters upper-cased. Characters the
// font lacks advance without drawing. Nothing is drawn when there is no line.
void draw_toast_into_picture(u32* pixels, int width, int height, const char* title, const char* body);

}  // namespace tw
