#pragma once
#include "run/headless.h"
#include "run/options.h"

namespace tw {

// The window run of a powered-on machine: the --window-input script, the window loop with the
// command line's window settings and the settings file the start-up stage opened, then the save files.
// Returns the loop's exit code, or 2 when the script cannot be read or a save cannot be written.
int run_window_program(const Options& options, const SavePaths& saves);

}  // namespace tw
