#pragma once
// Windows sized to the display they open on: a scale or a remembered size larger than the display's
// usable area (the screen less its panels) would open partly off screen.

namespace tw {

struct DisplayArea {
  int width, height;
};

// The usable area of the display a window is on (the first display before it opens); false when SDL
// cannot tell, and then nothing is clamped.
bool usable_display_area(DisplayArea& area);

// The largest scale up to `wanted` at which a picture of width x height fits the area; 1 at least.
int scale_that_fits(int wanted, int width, int height, DisplayArea area);

}  // namespace tw
