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
// an input, a save file or another output, or when a numbered output (--screenshot with --shot-every,
// --present-out with --present-every) would produce one of their names.
bool outputs_are_distinct(const Options& options);

// The files of this run that nothing written later (a debug-server command, the menu) may replace:
// the image and the other inputs, the saves, the BIOS, the settings files and the command line's
// outputs. `role` names the file in refusals.
void guard_file(const std::string& role, const std::string& path);
void guard_run_files(const Options& options, const std::string& cartridge_save, const std::string& datach_save);
void clear_guarded_files();

// Empty when `path` may be written by replacement: it is a regular file or nothing yet, and none of
// the guarded files. Else the reason, one line.
std::string output_refusal(const std::string& path);

}  // namespace tw
