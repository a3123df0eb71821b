#pragma once
// The start-up stage of a window run: the settings file, then the launcher unless it is skipped, then
// the mod plug-ins. It runs once, before the image is loaded.
#include <string>

namespace tw {

// Whether the launcher is skipped: TARNOWICK_NO_LAUNCHER set to a value that is not empty and does not
// start with the digit 0, or the SkipLauncher setting.
bool launcher_skipped(const char* environment_value, bool skip_setting);

struct StartUpRequest {
  std::string config_path;        // --config; empty for config.ini in the settings folder
  std::string command_line_bios;  // --fds-bios
};

// Returns 0 to go on, 1 when the user closed the launcher, 2 on failure (after its message).
// `image_path` may be replaced by the launcher's pick; for a disk image `bios_path` receives the
// settings' BIOS when they name one.
int start_up_stage(const StartUpRequest& request, std::string& image_path, std::string& bios_path);

}  // namespace tw
