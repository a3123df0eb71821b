#pragma once
// The windowed game: one SDL window, one emulated frame per pass of its loop, then sound, the picture
// and pacing to the console's frame rate.
#include <string>

#include "base/types.h"

namespace tw {

// Before each emulated frame: an input script that replaces the pads the bindings gave (the bytes for
// controller ports 1 and 2).
using ScriptPads = void (*)(i32 frame_number, u8 pads[2]);

struct WindowOptions {
  std::string title;       // the game's name or its image path
  std::string image_path;  // names the save-state slot
  int scale = 0;           // above 0: the window scale for this run
  long exit_after = -1;    // stop once this many frames have run; below 0: no limit
  bool uncapped = false;   // no pacing and no vertical sync; needs exit_after above 0
  bool hidden = false;     // hidden window, no message boxes
  bool pause_unfocused = false;
  std::string present_out;  // capture of the presented window every present_every passes
  long present_every = 0;
  std::string virtual_pad;  // a script played through the virtual controller
  long tcp_port = 0;        // the debug server's port as chosen (frontend/tcp_server.h); 1..65535 to serve
  int run_ahead = -1;       // 0..4 replaces the RunAhead setting; below 0 keeps it
  ScriptPads script_pads = nullptr;
};

// Runs the window until a quit request or the frame limit; returns the exit code: 0 after a normal
// end, 2 when the window cannot start or the virtual-pad script cannot be played. The settings are
// those of the settings file when one is open (frontend/settings_file.h), else the defaults; they are
// saved at the end when one changed.
int run_window(const WindowOptions& options);

// The window's start-up and shutdown alone, for callers that drive the presentation themselves.
// open_game_window prints its failure and returns false.
bool open_game_window(const WindowOptions& options);
void close_game_window();

// The name after the last '/' or '\', at most 255 bytes; when the title had a folder part, without
// the extension of the name (a leading dot is not one).
std::string window_title(const std::string& title);

}  // namespace tw
