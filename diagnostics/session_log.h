#pragma once
// The session log: a per-run text file with the run's start-up facts, a heartbeat of the
// emulation, the messages other layers send it and the exit code, with a crash handler beside it.
// The facility has a switch, off in this program: then no log is opened, log lines are dropped
// and messages meant for both go to standard error only.
#include "base/types.h"

namespace tw {

// The switch; a build that wants the facility links a definition that says true.
extern const bool diagnostics_switched_on;

// Opens the log once; later calls return at once. Does nothing with the switch off.
void open_session_log();
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard error, and the log too when standard error does not already go into it.
void print_and_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// At the end of every emulated frame.
void heartbeat(u64 frame, u64 cycles, u16 pc);
void record_exit(int code);

}  // namespace tw
