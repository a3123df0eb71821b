#pragma once
// What a crash leaves behind while the session log is open: one crash line written straight to
// the log's descriptor, and a core file of the crashed process beside the log.
#include <string>

#include "base/types.h"

namespace tw {

// The last known emulation position, for the crash line.
struct EmulationPosition {
  u64 frame, cycles;
  u16 pc;
};

// Where the crash handler writes: the log's descriptor, the folder the core file is made in and
// the name it is given there. Returns "ready" or why the core file cannot be made.
const char* install_crash_handler(int log_fd, const std::string& folder, const std::string& core_path,
                                  const volatile EmulationPosition* position);
void remove_crash_handler();

}  // namespace tw
