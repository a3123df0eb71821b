#pragma once
// The game window: one instance, valid from window creation to shutdown.
#include <SDL.h>

#include "base/types.h"

namespace tw {

struct WindowState {
  SDL_Window* window;
  SDL_Renderer* renderer;
  SDL_Texture* texture;  // streaming ARGB8888 of the picture size
  int texture_width, texture_height;
  bool vsync_switchable;  // the renderer accepted turning vertical sync both on and off
  bool vsync_active;      // the state last set successfully
  bool running;           // true until a quit request
  i32 frame_number;       // frames completed, copied from the machine at start
  int scale_override;     // above 0: the window scale of this run in place of the setting
  bool paused_by_player;  // the pause shortcut or the menu stopped the game until the shortcut resumes it
};

extern WindowState game_window;

}  // namespace tw
