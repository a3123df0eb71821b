#pragma once
// An output must never overwrite an input or another output: `--hash-out game.nes` would destroy the
// image before the first frame.
#include <string>

#include "run/options.h"

namespace tw {

// Whether two paths name one file: the same device and inode where both exist; where one does not
// exist yet, the same folder (by device and inode) and name; else the same absolute path.
bool same_file(const std::string& a, const std::string& b);

// Prints "%s %s is the same file as %s" and returns false when an output of the run names the image,
// an input, a save file or another output.
bool outputs_are_distinct(const Options& options);

}  // namespace tw
