/*
 * Runs the start-up stage. It opens the settings file, passes it and the launcher's three side
 * files to guard_file, shows the launcher unless it is skipped, and saves the settings. It then
 * starts the mod plug-ins and logs the resulting settings. Whether the image is a disk decides
 * both what the launcher asks for and whether the BIOS path is handed on.
 */
#include "frontend/launcher_stage.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "diagnostics/session_log.h"
#include "fds/disk_image.h"
#include "frontend/launcher.h"
#include "frontend/launcher_files.h"
#include "frontend/settings_file.h"
#include "mods/mod_plugins.h"
#include "run/image_file.h"
#include "run/output_paths.h"

namespace tw {

namespace {

// The launcher asks for a BIOS and names its files after the image kind; an image that cannot be
// read yet is judged by its name.
bool image_is_disk(const std::string& path) {
  if (path.empty()) return false;
  const bool force_qd = fds_name_forces_qd(path.c_str());
  std::vector<u8> bytes;
  // When the file can be read, its bytes alone decide. The extension test below runs only for
  // files that cannot be read, so an unreadable "game.fds" still counts as a disk.
  if (read_image_file(path.c_str(), bytes) == FileError::none)
    return fds_probe_image(bytes.data(), bytes.size(), force_qd).format != kFdsNone;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot);
  for (char& c : extension) c = char(std::tolower(u8(c)));
  return extension == ".fds" || extension == ".qd";
}

void log_settings() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  log_line(
      "settings scale=%d fullscreen=%d integer=%d linear=%d audio=%d volume=%d skip_launcher=%d view=%d "
      "SDL=%u.%u.%u platform=%s",
      settings.window_scale, settings.fullscreen, settings.integer_scale, settings.linear_filter,
      settings.audio_enabled, settings.volume, settings.skip_launcher, settings.view_mode, linked.major, linked.minor,
      linked.patch, SDL_GetPlatform());
}

}  // namespace

bool launcher_skipped(const char* environment_value, bool skip_setting) {
  // Any non-empty value whose first character is not '0' skips the launcher: "1" and "no" skip,
  // while "" and "0" do not.
  return skip_setting || (environment_value && environment_value[0] != '\0' && environment_value[0] != '0');
}

int start_up_stage(const StartUpRequest& request, std::string& image_path, std::string& bios_path) {
  const std::string settings_path = request.config_path.empty() ? default_config_path() : request.config_path;
  open_settings_file(settings_path);
  guard_file("the settings file", settings_path);
  guard_file("the key bindings", keybinds_path());
  guard_file("the launcher's last game", rom_cfg_path(settings_path));
  guard_file("the launcher's window size", launcher_window_ini_path(settings_path));
  if (!launcher_skipped(std::getenv("TARNOWICK_NO_LAUNCHER"), settings.skip_launcher)) {
    const int result =
        run_launcher(settings, settings_path, image_path, image_is_disk(image_path), request.command_line_bios);
    log_line("launcher handoff result=%d", result);
    // The settings are saved whatever the launcher returned, before a nonzero result ends the
    // stage.
    save_settings();
    if (result != 0) return result;
  }
  if (!start_mod_plugins()) return 2;
  log_settings();
  // This is checked against image_path after the launcher may have replaced it.
  if (settings.bios[0] != '\0' && image_is_disk(image_path)) bios_path = settings.bios;
  return 0;
}

}  // namespace tw
