#pragma once
// The capture log: code that ran from RAM on the interpreter, as instruction variants per address and
// snapshots of the RAM it ran in, plus stores into compiled views' code with values no view expects.
// The code generator compiles RAM views from it; runs merge into the file, so counts accumulate.
#include <string_view>

#include "base/types.h"

namespace tw {

// The first line of every capture log: a file that begins otherwise is not one, and is never replaced.
inline constexpr std::string_view kCaptureLogHeader =
    "# RAM code that ran on the interpreter with no compiled view (cycle backend).\n";

// Interpreted instructions at RAM-code addresses since the last reset, counted with the capture on or off.
u64 ram_instruction_count();
void reset_ram_instruction_count();

// Allocates empty capture tables; the capture is on from here.
void start_capture();
bool capture_on();

// Every interpreted instruction at a RAM-code address.
void note_ram_instruction(u16 pc);
// A store into a view's code with a value that no view expects there.
void note_volatile_store(u16 address, u8 value, u32 image, u32 count);

// False after the message when the file exists and cannot be read or is not a capture log: checked
// before a run, so that it does not end with a log it cannot write.
bool check_capture_log_file(const char* path);
// Merges the existing file into the tables and replaces it; the number of instruction-variant lines
// written, or -1 after the failure was printed.
long write_capture_log(const char* path);

// A snapshot's "data" line: the 1026 bytes of RAM as hexadecimal pairs. False when the line is not one.
bool parse_snapshot_data(std::string_view line, u8* memory);

}  // namespace tw
