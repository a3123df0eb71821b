#pragma once
// Start-up failures of a window run, told to the person at the screen as well as on standard error.
namespace tw {

// Shows the text in an error box titled "Cannot start game", except for a hidden window or when
// SDL_VIDEODRIVER is "dummy" or "offscreen" (no one to see it).
void show_start_failure(const char* text, bool hidden);

// Prints the text and a newline to standard error, then shows it as show_start_failure does.
void report_start_failure(const char* text, bool hidden);

}  // namespace tw
