#pragma once
#include <string>

#include "run/options.h"

namespace tw {

struct SavePaths {
  std::string cartridge;  // empty: no cartridge save
  std::string datach;     // empty: no Datach save
};

// The headless set-up, frame loop, exit summary and output files of a powered-on machine.
int run_headless(const Options& options, const SavePaths& saves);

}  // namespace tw
