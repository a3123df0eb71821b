#pragma once
// The window side of the presentation: the streaming texture, how the picture is scaled into the
// window, one drawn window frame with the Zapper crosshair, and the two screenshot layers.
#include <vector>

#include "base/types.h"

namespace tw {

// Where the Zapper crosshair stands, in picture coordinates.
struct Crosshair {
  bool known;
  int x, y;
};

// True when a streaming texture of that size exists. A new size replaces the texture, updates the
// logical size and integer scaling, and is remembered even when the new texture cannot be made.
bool ensure_texture(int width, int height);
void destroy_texture();
// The WindowScale setting, or the scale the command line gave this run, down to one at which the window
// fits the display (said once on standard output when it does not).
int window_scale();
// Fullscreen, window size, logical size, integer scaling and filter from the settings.
void apply_window_settings();
// Integer scaling alone, on while the drawable holds at least one whole picture.
void update_integer_scale();
// Uploads and draws the picture and the crosshair without presenting them.
void draw_frame(const Crosshair& crosshair);

// Picture layer: the game picture alone, as PNG. False when the file cannot be written.
bool write_picture_png(const char* path);
// Window layer: the whole drawable as drawn so far, read back and written as PNG. On failure `error`
// holds SDL's error text or "cannot write the file".
bool write_window_png(const char* path, int& width, int& height, const char*& error);
// The whole drawable as drawn so far, as ARGB rows; on failure `error` holds SDL's error text.
bool read_window_pixels(std::vector<u32>& pixels, int& width, int& height, const char*& error);

}  // namespace tw
