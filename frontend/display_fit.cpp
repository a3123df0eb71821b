/*
 * Fits windows to the usable area of the display the game window is on, picking the largest whole
 * scale at or below the wanted one.
 */
#include "frontend/display_fit.h"

#include <SDL.h>

#include <algorithm>

#include "frontend/window_state.h"

namespace tw {

bool usable_display_area(DisplayArea& area) {
  const int shown_on = game_window.window ? SDL_GetWindowDisplayIndex(game_window.window) : 0;
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(shown_on < 0 ? 0 : shown_on, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
    return false;
  area = {bounds.w, bounds.h};
  return true;
}

int scale_that_fits(int wanted, int width, int height, DisplayArea area) {
  if (width <= 0 || height <= 0) return std::max(wanted, 1);
  // For example, wanted 4 with a 256x240 picture in a 1280x720 area gives min(4, 5, 3) = 3.
  return std::max(1, std::min({wanted, area.width / width, area.height / height}));
}

}  // namespace tw
