#pragma once
// Finding and running generated native code, and the bus operations only generated code uses.
#include "base/types.h"

namespace tw {

// True when `address` is mapped to PRG ROM without ambiguity and the generated program can be
// entered there under the board's current mapping.
bool is_native_entry(u16 address);

// Runs generated functions back to back while entries keep matching; returns to the step loop
// when pc leaves native code, a stop is requested or the CPU is jammed.
void run_native();

// The opcode fetch of one generated instruction; true when an interrupt is pending and the
// caller must leave pc at the instruction and run the interrupt sequence.
bool fetch_opcode(u16 address, u8 opcode);

// A read cycle of a PRG ROM byte the generator knew; options as for read_cycle.
void read_known_cycle(u16 address, u8 value, u8 options);

enum class BuildCheck : u8 { matches, metadata_differs, prg_differs };

// The start-up check of the loaded image against the compiled program; prints the failure and
// says which check failed. A build without a program matches.
BuildCheck check_build(bool pal);

}  // namespace tw
