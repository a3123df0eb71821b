#pragma once
// The interpreter miss log: PRG ROM instruction starts that ran on the interpreter, counted per PRG
// page, CPU window and address, which the code generator seeds native code from; merged across runs.
// RAM-code addresses are counted too, for information only.
#include <string_view>

#include "base/types.h"

namespace tw {

// The first line of every miss log: a file that begins otherwise is not one, and is never replaced.
inline constexpr std::string_view kMissLogHeader =
    "# ROM instruction starts executed by the interpreter: PRG bank, address, count.\n";

namespace miss_detail {
extern bool on;
}

// Allocates the counters for the loaded cartridge's PRG buffer; the miss log is on from here.
void start_miss_log();
// Asked for every interpreted instruction.
inline bool miss_log_on() { return miss_detail::on; }

// An interpreted instruction start at pc: `rom` when pc is mapped to PRG ROM, `ram_code` when it is
// RAM code.
void note_miss(u16 pc, bool rom, bool ram_code);

// False after the message when the file exists and cannot be read or is not a miss log: checked
// before a run, so that it does not end with a log it cannot write.
bool check_miss_log_file(const char* path);
// Merges the existing file into the ROM counters, replaces it and prints the summary line; false
// after the failure was printed.
bool write_miss_log(const char* path);

}  // namespace tw
