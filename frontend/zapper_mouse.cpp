/*
 * Turns the mouse into the Zapper's aim and trigger. Once per frame update_zapper_from_mouse maps
 * the pointer through the renderer's logical size into picture coordinates, then into console
 * coordinates by subtracting native_x0, and writes them into the shared zapper state. The
 * file-local mouse record holds the crosshair to draw, whether the debug server has taken over
 * (then the mouse leaves zapper alone) and a hold-back of the trigger after the menu closes.
 */
#include "frontend/zapper_mouse.h"

#include <cmath>

#include "frontend/settings.h"
#include "frontend/window_state.h"
#include "machine/machine.h"
#include "present/presentation.h"

namespace tw {

namespace {

constexpr int kConsoleWidth = 256;
constexpr int kPictureHeight = 240;

struct ZapperMouse {
  Crosshair crosshair;
  bool server_drives;
  bool trigger_held_back;  // until the left button is let go after the menu closed
};

ZapperMouse mouse;

void aim_off_screen() {
  zapper.x = zapper.y = -1;
  zapper.trigger = 0;
  mouse.crosshair = {};
}

// The pointer in picture coordinates, and whether it lies inside the picture.
bool window_to_picture(int window_x, int window_y, int& x, int& y) {
  float logical_x = 0, logical_y = 0;
  SDL_RenderWindowToLogical(game_window.renderer, window_x, window_y, &logical_x, &logical_y);
  // floor, not truncation, so a pointer just left of or above the picture gives -1 and counts as
  // outside.
  x = int(std::floor(logical_x));
  y = int(std::floor(logical_y));
  return x >= 0 && x < presented_width() && y >= 0 && y < kPictureHeight;
}

}  // namespace

void window_to_zapper_aim(int window_x, int window_y, i16& x, i16& y) {
  int picture_x = 0, picture_y = 0;
  const bool in_picture = window_to_picture(window_x, window_y, picture_x, picture_y);
  // Only the 256 columns from native_x0 on are aimable; the rest of the picture reads as off
  // screen.
  const int aim_x = picture_x - native_x0();
  const bool on_console = in_picture && aim_x >= 0 && aim_x < kConsoleWidth;
  x = on_console ? i16(aim_x) : i16(-1);
  y = on_console ? i16(picture_y) : i16(-1);
}

void update_zapper_from_mouse() {
  if (zapper.port == 0 || mouse.server_drives) return;
  if (!settings.zapper_mouse || SDL_GetMouseFocus() != game_window.window) {
    aim_off_screen();
    return;
  }
  int window_x = 0, window_y = 0;
  const Uint32 buttons = SDL_GetMouseState(&window_x, &window_y);
  int x = 0, y = 0;
  mouse.crosshair = {window_to_picture(window_x, window_y, x, y), x, y};
  window_to_zapper_aim(window_x, window_y, zapper.x, zapper.y);
  // The right button shoots away from the screen, as games ask for to reload.
  const bool off_screen_shot = (buttons & SDL_BUTTON_RMASK) != 0;
  if (off_screen_shot) zapper.x = zapper.y = -1;
  const bool pressed = (buttons & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK)) != 0;
  // The hold-back ends at the first update with no button down, so the click that closed the menu
  // never fires.
  if (!pressed) mouse.trigger_held_back = false;
  zapper.trigger = pressed && !mouse.trigger_held_back;
}

Crosshair zapper_crosshair() {
  if (!mouse.server_drives) return mouse.crosshair;
  if (zapper.x < 0 || zapper.y < 0) return {};
  // Converted back from console to picture coordinates for drawing.
  return {true, zapper.x + native_x0(), zapper.y};
}

void set_zapper_driven_by_server(bool driven) {
  mouse.server_drives = driven;
  mouse.crosshair = {};
}

bool zapper_driven_by_server() { return mouse.server_drives; }

void hold_back_zapper_trigger() { mouse.trigger_held_back = true; }

}  // namespace tw
