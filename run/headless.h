#pragma once
#include <string>

#include "run/options.h"

namespace tw {

struct SavePaths {
  std::string cartridge;  // empty: no cartridge save
  std::string datach;     // empty: no Datach save
};

// The extra scanlines of the command line, once the board is known (and again after a state load,
// which brings its own); false after the message for a board that cannot take them.
bool apply_extra_scanlines(const Options& options);

// The headless set-up, frame loop, exit summary and output files of a powered-on machine.
int run_headless(const Options& options, const SavePaths& saves);

}  // namespace tw
