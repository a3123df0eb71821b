/*
 * Keeps the window's streaming texture, renderer scaling and window mode in line with the settings
 * and the current picture size, draws each frame with the crosshair, and writes screenshots of the
 * picture or of the whole drawable. ensure_texture, apply_window_settings and read_window_pixels
 * each call update_logical_size, which sets the logical size to presented_width by 240 and then
 * re-evaluates integer scaling, because that depends on the logical size. All of them work on the
 * single game_window state and the settings.
 */
#include "frontend/window_presentation.h"

#include <cstdio>
#include <vector>

#include "frontend/display_fit.h"
#include "frontend/settings.h"
#include "frontend/window_state.h"
#include "machine/machine.h"
#include "present/presentation.h"
#include "run/png_writer.h"

namespace tw {

namespace {

// The height used by the logical size, the window size and the crosshair bounds; the width always
// comes from presented_width.
constexpr int kPictureHeight = 240;

void update_logical_size() {
  // The logical size letterboxes the picture within the drawable. Integer scaling depends on it,
  // so it is recomputed right after.
  SDL_RenderSetLogicalSize(game_window.renderer, presented_width(), kPictureHeight);
  update_integer_scale();
}

void apply_filter() {
  // Without a texture nothing is set; ensure_texture calls this again once a new texture exists,
  // so the setting reaches it then.
  if (game_window.texture)
    SDL_SetTextureScaleMode(game_window.texture, settings.linear_filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}

void apply_fullscreen() {
  // Setting 1 keeps the desktop resolution, 2 switches the display mode, and any other value gives
  // a window.
  const Uint32 wanted = settings.fullscreen == 1   ? SDL_WINDOW_FULLSCREEN_DESKTOP
                        : settings.fullscreen == 2 ? SDL_WINDOW_FULLSCREEN
                                                   : 0;
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so this mask yields 0,
  // FULLSCREEN or FULLSCREEN_DESKTOP, comparable with wanted; the mode is changed only when it
  // differs.
  const Uint32 current = SDL_GetWindowFlags(game_window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (current != wanted) SDL_SetWindowFullscreen(game_window.window, wanted);
}

// Black bars of 11 x 3 and 3 x 11 under white strokes of 9, so the mark shows on any picture.
void draw_crosshair(const Crosshair& crosshair, int picture_width) {
  // Drawn only when the position is known, a Zapper is attached to a port and the Crosshair
  // setting is on.
  if (!crosshair.known || zapper.port == 0 || !settings.crosshair) return;
  const int x = crosshair.x, y = crosshair.y;
  // A point outside the picture draws nothing; for a point near an edge the bars may still reach
  // up to five pixels past it.
  if (x < 0 || x >= picture_width || y < 0 || y >= kPictureHeight) return;
  SDL_Renderer* renderer = game_window.renderer;
  // Both bars are centred on (x, y): columns x - 5 .. x + 5 by rows y - 1 .. y + 1, then the same
  // turned upright.
  const SDL_Rect bars[] = {{x - 5, y - 1, 11, 3}, {x - 1, y - 5, 3, 11}};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderFillRects(renderer, bars, 2);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderDrawLine(renderer, x - 4, y, x + 4, y);
  SDL_RenderDrawLine(renderer, x, y - 4, x, y + 4);
}

}  // namespace

bool ensure_texture(int width, int height) {
  // With the same size nothing is done, but an earlier failed creation still answers false,
  // because the size is recorded before creating.
  if (game_window.texture_width == width && game_window.texture_height == height) return game_window.texture != nullptr;
  destroy_texture();
  game_window.texture_width = width;
  game_window.texture_height = height;
  game_window.texture =
      SDL_CreateTexture(game_window.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  // The new texture gets the filter setting and the logical size for its size.
  apply_filter();
  update_logical_size();
  return game_window.texture != nullptr;
}

void destroy_texture() {
  if (game_window.texture) SDL_DestroyTexture(game_window.texture);
  game_window.texture = nullptr;
  game_window.texture_width = game_window.texture_height = 0;
}

int window_scale() {
  // A command-line scale above 0 takes the place of the setting.
  const int wanted = game_window.scale_override > 0 ? game_window.scale_override : settings.window_scale;
  DisplayArea area;
  // When the display's usable area cannot be read, the wanted scale is used unchecked.
  const int fitted =
      usable_display_area(area) ? scale_that_fits(wanted, presented_width(), kPictureHeight, area) : wanted;
  // Said once for each scale that does not fit: the menu re-applies the settings on every change.
  static int told_for = 0;
  // told_for holds the last scale reported, so a different scale that does not fit is reported
  // again.
  if (fitted < wanted && told_for != wanted) {
    std::printf("[cyc ui] window scale %d does not fit the display's usable %dx%d: scale %d\n", wanted, area.width,
                area.height, fitted);
    std::fflush(stdout);
    told_for = wanted;
  }
  return fitted;
}

void apply_window_settings() {
  apply_fullscreen();
  const int scale = window_scale();
  // In fullscreen the window size is left alone; the scale only sizes a windowed window.
  if (settings.fullscreen == 0)
    SDL_SetWindowSize(game_window.window, presented_width() * scale, kPictureHeight * scale);
  update_logical_size();
  apply_filter();
}

void update_integer_scale() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(game_window.renderer, &width, &height);
  // Example: an output of 700x500 with a presented width of 256 keeps integer scaling on (scale 2,
  // 512x480); an output of 200x200 turns it off.
  const bool wanted = settings.integer_scale && width >= presented_width() && height >= kPictureHeight;
  // The renderer is changed only when its state differs from the wanted one.
  if (bool(SDL_RenderGetIntegerScale(game_window.renderer)) != wanted)
    SDL_RenderSetIntegerScale(game_window.renderer, wanted ? SDL_TRUE : SDL_FALSE);
}

void draw_frame(const Crosshair& crosshair) {
  const Picture shown = picture();
  // With no texture for this size the frame is not drawn at all, and the renderer keeps what it
  // held.
  if (!ensure_texture(shown.width, shown.height)) return;
  SDL_Renderer* renderer = game_window.renderer;
  // The pitch is width * 4 bytes, taking the picture's rows as packed u32 pixels.
  SDL_UpdateTexture(game_window.texture, nullptr, shown.pixels, shown.width * int(sizeof(u32)));
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  // In logical coordinates, from the logical origin, at the picture's own size.
  const SDL_Rect target{0, 0, shown.width, shown.height};
  SDL_RenderCopy(renderer, game_window.texture, nullptr, &target);
  draw_crosshair(crosshair, shown.width);
}

bool write_picture_png(const char* path) {
  const Picture shown = picture();
  // The picture's own pixels at its own size, independent of window scaling and without the
  // crosshair.
  return write_png(path, shown.pixels, shown.width, shown.height);
}

bool read_window_pixels(std::vector<u32>& pixels, int& width, int& height, const char*& error) {
  SDL_Renderer* renderer = game_window.renderer;
  if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
    error = SDL_GetError();
    return false;
  }
  // Sized for the whole drawable, not for the logical picture.
  pixels.resize(size_t(width) * size_t(height));
  // The logical size narrows the viewport to the picture; the read covers the whole drawable, and
  // setting the logical size again restores the picture's viewport.
  SDL_RenderSetViewport(renderer, nullptr);
  const int read =
      SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * int(sizeof(u32)));
  // Restored even when the read failed, so the next frame keeps the picture's viewport.
  update_logical_size();
  if (read != 0) error = SDL_GetError();
  return read == 0;
}

bool write_window_png(const char* path, int& width, int& height, const char*& error) {
  static std::vector<u32> pixels;  // kept between captures: periodic captures do not allocate each time
  if (!read_window_pixels(pixels, width, height, error)) return false;
  if (!write_png(path, pixels.data(), width, height)) {
    error = "cannot write the file";
    return false;
  }
  return true;
}

}  // namespace tw
