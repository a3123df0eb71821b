#pragma once
// The launcher's window: a small Dear ImGui window whose Game page picks the image (and for disks the
// BIOS), sees whether it verified, and starts the game or closes the window, and whose Controls page
// binds the players' buttons and the shortcuts.
#include <string>

#include "frontend/launcher_model.h"

namespace tw {

enum LauncherAction : int { kLauncherPlay = 0, kLauncherClosed = 1, kLauncherFailed = 2, kLauncherNetplay = 3 };

struct LauncherResult {
  int action;              // LauncherAction
  std::string image_path;  // the picked image on kLauncherPlay; empty otherwise
};

// Shows the launcher until the user plays or closes it. `image_path` is the path shown at first;
// `command_line_bios` a BIOS given for this run only, shown instead of the model's. The model takes
// the user's changes. kLauncherFailed (after a line on standard error) when the window cannot open.
LauncherResult show_launcher(LauncherModel& model, const ConsoleDescriptor& console, const std::string& image_path,
                             const std::string& command_line_bios);

}  // namespace tw
