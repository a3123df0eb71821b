#pragma once
// The settings record: everything the launcher, the runtime menu and the window share. One record per
// process, filled at start from config.ini (frontend/settings_file.h) or left at these defaults.
#include "base/types.h"
#include "input/bindings.h"

namespace tw {

constexpr size_t kPlayerNameSize = 64;    // up to 63 characters
constexpr size_t kPathSettingSize = 512;  // up to 511 characters

// Which Zapper settings the settings file gave (the rest may come from keybinds.ini).
constexpr u8 kZapperMouseSet = 0x01, kZapperCrosshairSet = 0x02;

struct Settings {
  int window_scale = 3;                     // 1..8: window size as a multiple of the picture
  int fullscreen = 0;                       // 0 windowed, 1 fullscreen at desktop resolution, 2 exclusive fullscreen
  u8 integer_scale = 1;                     // whole-number scaling of the picture
  u8 linear_filter = 0;                     // linear texture filtering instead of nearest
  u8 vsync = 0;                             // present with vertical sync
  u8 audio_enabled = 1;                     // queue sound to the device
  int volume = 100;                         // 0..100 percent
  u8 skip_launcher = 0;                     // start without the launcher
  char player_name[kPlayerNameSize] = "";   // the launcher's netplay name
  int view_mode = 0;                        // 0..4: stock, 16:9, 21:9, 32:9, fit; the window starts in it
  u8 wide_compose = 1;                      // the wide modes show the game's world beside the picture
  u8 zapper_mouse = 1;                      // the mouse drives the Zapper
  u8 crosshair = 1;                         // draw the Zapper crosshair
  int zapper_port = 0;                      // 0..2: the port a window run plugs the Zapper into
  u8 zapper_flags = 0;                      // kZapperMouseSet, kZapperCrosshairSet
  u8 hd_pack_enabled = 1;                   // launcher option, carried through
  char hd_pack_dir[kPathSettingSize] = "";  // launcher option, carried through
  i8 auto_swap = -1;                        // disk system automatic side swap: 1 on, 0 off, -1 the game's default
  i8 fast_load = -1;                        // disk loads at full speed: 1 on, 0 off, -1 the game's default
  char bios[kPathSettingSize] = "";         // the disk system BIOS file
  // Rewind and run-ahead, a section of this program's own ([Rewind]).
  u8 rewind_enabled = 1;       // keep a history to rewind through
  int rewind_interval = 4;     // 1..60: frames between kept states
  int rewind_budget_mib = 64;  // 1..4096: memory the history may take, in MiB
  int run_ahead = 0;           // 0..4: frames the presented picture runs ahead
  Bindings bindings = default_bindings();
};

extern Settings settings;

void reset_settings();

}  // namespace tw
