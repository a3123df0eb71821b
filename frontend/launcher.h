#pragma once
// The launcher handoff: the settings go to the launcher as its model, the launcher runs, and its
// choices come back into the settings and the image path.
#include <string>

#include "base/sha_digests.h"
#include "frontend/settings.h"

namespace tw {

// The build's image digest, when it names one in a form that parses.
bool build_image_digest(Sha256Digest& digest);

// Runs the launcher on `record`. Returns 0 to play (`image_path` then holds the picked image),
// 1 when the user closed the launcher, 2 when it failed. `command_line_bios` is a --fds-bios of
// this run, shown in place of the settings' BIOS.
int run_launcher(Settings& record, const std::string& settings_path, std::string& image_path, bool disk_image,
                 const std::string& command_line_bios);

}  // namespace tw
