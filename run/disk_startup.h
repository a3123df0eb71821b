#pragma once
// Start-up of a disk image: the BIOS check, the sides, the RAM adapter, and the load line.
#include <vector>

#include "base/types.h"
#include "run/options.h"

namespace tw {

// Whether the bytes are a disk image in one of the layouts (whatever its side count).
bool looks_like_disk_image(const Options& options, const std::vector<u8>& bytes);
// Loads the disk image with the BIOS; -1 to go on, else the exit code after the message.
int start_disk_image(const Options& options, const std::vector<u8>& bytes);
// A cartridge has no drive for the disk options to act on: -1 when none was given, else the exit
// code after the message.
int refuse_disk_options(const Options& options);
// The frames in which the disk layer reported loading, and the wall time they and the run took.
struct DiskLoadTimes {
  long load_frames = 0;
  double load_seconds = 0;
  double run_seconds = 0;
  bool paced = false;
};
// Flushes the disk save (exit), then prints the drive and high-level lines of the exit summary.
// False when that save failed.
bool print_disk_summary(const DiskLoadTimes& times);

}  // namespace tw
