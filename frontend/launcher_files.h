#pragma once
// The small files the launcher keeps: rom.cfg (the last verified image) and launcher-window.ini (the
// launcher's window size) in the settings file's folder, and keybinds.ini in the settings folder
// (base/file_places.h), whose [zapper] section holds the two Zapper options the launcher edits.
#include <string>
#include <string_view>

namespace tw {

// The folder that holds the settings file: its directory part, or "." when it has none.
std::string settings_folder(const std::string& settings_path);
std::string rom_cfg_path(const std::string& settings_path);
std::string launcher_window_ini_path(const std::string& settings_path);
// "<the settings folder>/keybinds.ini", whatever settings file --config names.
std::string keybinds_path();

// The first line of rom.cfg, or empty when there is none.
std::string read_rom_cfg(const std::string& path);
// Replaces rom.cfg with the image's full path on one line. False (after a line on standard error)
// when it cannot be written.
bool write_rom_cfg(const std::string& path, const std::string& image_path);

struct LauncherWindowSize {
  int width;
  int height;
};
constexpr LauncherWindowSize kDefaultLauncherWindowSize = {1100, 880};
// Sizes outside this range are neither taken from the file nor written to it.
constexpr int kMinLauncherDimension = 200, kMaxLauncherDimension = 16384;

// The size in the file, else the default; each dimension must be in range.
LauncherWindowSize read_launcher_window_size(const std::string& path);
// Writes the size when both dimensions are in range; true when it did.
bool write_launcher_window_size(const std::string& path, LauncherWindowSize size);

struct ZapperKeys {
  bool mouse;
  bool crosshair;
};

// The text keybinds.ini is created with.
std::string default_keybinds_text();
// Creates the file with its default text when it is missing; false when it is missing and cannot be
// created.
bool ensure_keybinds_file(const std::string& path);
// [zapper] mouse and crosshair, each true when the file does not say.
ZapperKeys read_keybinds_zapper(const std::string& path);
// `text` with the [zapper] key (`mouse` or `crosshair`) set to "true" or "false": the key's line is
// replaced, or added to the section, or the section is added; every other line stays as it was.
std::string keybinds_with_zapper_key(std::string_view text, const char* key, bool value);
// Writes one changed key back into the file.
bool write_keybinds_zapper_key(const std::string& path, const char* key, bool value);

}  // namespace tw
