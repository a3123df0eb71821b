#include "frontend/zapper_mouse.h"

#include <cmath>

#include "core/machine.h"
#include "frontend/presentation.h"
#include "frontend/settings.h"
#include "frontend/window_state.h"

namespace tw {

namespace {

constexpr int kConsoleWidth = 256;
constexpr int kPictureHeight = 240;

Crosshair crosshair;

void aim_off_screen() {
  zapper.x = zapper.y = -1;
  zapper.trigger = 0;
  crosshair = {};
}

}  // namespace

void update_zapper_from_mouse() {
  if (zapper.port == 0) return;
  if (!settings.zapper_mouse || SDL_GetMouseFocus() != game_window.window) {
    aim_off_screen();
    return;
  }
  int window_x = 0, window_y = 0;
  const Uint32 buttons = SDL_GetMouseState(&window_x, &window_y);
  float logical_x = 0, logical_y = 0;
  SDL_RenderWindowToLogical(game_window.renderer, window_x, window_y, &logical_x, &logical_y);
  const int x = int(std::floor(logical_x)), y = int(std::floor(logical_y));
  const bool in_picture = x >= 0 && x < presented_width() && y >= 0 && y < kPictureHeight;
  crosshair = {in_picture, x, y};
  const int aim_x = x - native_x0();
  const bool on_console = in_picture && aim_x >= 0 && aim_x < kConsoleWidth;
  zapper.x = on_console ? i16(aim_x) : i16(-1);
  zapper.y = on_console ? i16(y) : i16(-1);
  zapper.trigger = (buttons & SDL_BUTTON_LMASK) != 0;
}

Crosshair mouse_crosshair() { return crosshair; }

}  // namespace tw
