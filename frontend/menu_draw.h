#pragma once
// The runtime menu and the toast drawn with Dear ImGui on the game window's renderer.
#include <SDL.h>

#include "frontend/menu.h"

namespace tw {

// Installs the layout, then the Dear ImGui context with its SDL2 and SDL_Renderer backends. On failure
// prints why and returns false: the window then runs without a menu.
bool create_runtime_menu(SDL_Window* window, SDL_Renderer* renderer, MenuLayout layout);
bool runtime_menu_exists();
// Every SDL event goes to Dear ImGui first.
void menu_feed_event(const SDL_Event& event);
// After the picture: the dimmed game and the menu while it is open (a tab's tiles under its rows), the
// toast while one is set, and the play mark while the menu is closed.
// The renderer's logical size, viewport and blend mode are as they were afterwards.
void menu_draw();
void destroy_runtime_menu();

}  // namespace tw
