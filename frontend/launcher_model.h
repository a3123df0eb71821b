#pragma once
// What the launcher is handed and gives back: its model of the settings, filled from the settings
// record and copied back into it with every value checked, and the description of this console.
#include <string>
#include <vector>

#include "base/sha_digests.h"
#include "frontend/settings.h"

namespace tw {

// The launcher's own encodings: vertical sync as a choice, the Zapper switches as 1 or -1.
constexpr int kLauncherVsyncOn = 1, kLauncherVsyncOff = 2;
constexpr int kLauncherOn = 1, kLauncherOff = -1;

struct LauncherShortcut {
  int shortcut;  // Shortcut
  const char* label;
  BindingPair binding;
  BindingPair default_binding;
};

struct LauncherPlayer {
  int source;
  int deadzone;
  char device[kDeviceSize];
  BindingPair buttons[kPadButtons];
};

struct LauncherModel {
  int window_scale;
  int fullscreen;
  int integer_scale;
  int linear_filter;
  int vsync;  // kLauncherVsyncOn or kLauncherVsyncOff
  int audio_enabled;
  int volume;
  int skip_launcher;
  char player_name[kPlayerNameSize];
  int hd_pack_enabled;
  char hd_pack_dir[kPathSettingSize];
  int zapper_mouse;  // kLauncherOn or kLauncherOff
  int crosshair;     // kLauncherOn or kLauncherOff
  char bios[kPathSettingSize];
  LauncherPlayer players[kPlayers];
  std::vector<LauncherShortcut> shortcuts;  // the disk shortcut only for disk images
};

LauncherModel launcher_model_from(const Settings& record, bool disk_image);

// Takes the launcher's values back: the window scale into 1..8, fullscreen 0..2, volume and
// deadzones 0..100, sources 0..2, switches to 0 or 1 (vertical sync on for the choices 1 and 3),
// texts cut to their fields. A binding code that is not one this program has keeps the binding the
// record had.
void copy_launcher_model_back(const LauncherModel& model, Settings& record);

// The launcher's entry for the disk system BIOS.
struct BiosItem {
  const char* name;         // "FDS BIOS"
  const char* description;  // "Famicom Disk System BIOS"
  bool (*check)(const char* path);
};

struct ConsoleDescriptor {
  const char* platform;  // "nes"
  std::string title;     // the build's title, else "game"
  std::string settings_path;
  std::string rom_cfg_path;
  bool disk_image;
  const char* console_name;  // "FAMICOM DISK SYSTEM" for disks, else "NES"
  const char* media_word;    // "Disk" or "ROM"
  const char* type_name;     // the kind of file to pick
  bool has_expected_digest;
  Sha256Digest expected_digest;
  bool wants_bios;
  BiosItem bios;
};

}  // namespace tw
