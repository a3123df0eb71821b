#pragma once
// The binary frame log: the machine's memories once per logged frame, for comparing runs frame by frame.
#include <cstdio>

#include "base/types.h"

namespace tw {

// Writes the file header ("CYCFRAME", version 2).
void write_frame_log_header(std::FILE* file);
void write_frame_log_record(std::FILE* file, u32 frame_number);

}  // namespace tw
