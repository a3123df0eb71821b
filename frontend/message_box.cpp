/*
 * Reports start-up failures on standard error and, when a display can show it, in a modal SDL
 * error box with no parent window.
 */
#include "frontend/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

// True only for the two drivers with no visible output; an unset variable counts as a viewer.
bool display_has_no_viewer() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

}  // namespace

void show_start_failure(const char* text, bool hidden) {
  if (hidden || display_has_no_viewer()) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Cannot start game", text, nullptr);
}

void report_start_failure(const char* text, bool hidden) {
  std::fprintf(stderr, "%s\n", text);
  show_start_failure(text, hidden);
}

}  // namespace tw
