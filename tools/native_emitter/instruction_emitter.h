#pragma once
// Translates one 6502 instruction of PRG ROM into the C++ of a generated quarter function: its opcode
// fetch with the interrupt exit, the interpreter's bus cycles for its form (instruction bytes and other
// bytes of the function's own 4 KiB page through read_known_cycle), its register and flag effects on
// the function's local registers `r`, and native control flow inside the function.
#include <set>
#include <string>

#include "base/types.h"

namespace tw {

// The quarter function being emitted: the PRG page mapped in its 4 KiB window, and its instructions.
struct QuarterCode {
  u32 page;
  u16 window_base;       // $8000, $9000, ... $F000
  u16 quarter_base;      // the quarter's first address
  const u8* window;      // the page's 4096 bytes
  std::set<u16> starts;  // compiled instruction starts, in this quarter
};

// A byte of the function's own window is known: the function only runs with its page mapped there.
bool known_address(const QuarterCode& code, u16 address);
u8 known_byte(const QuarterCode& code, u16 address);

// Whether the instruction at `address` lies wholly in the window (its bytes are known).
bool fits_window(const QuarterCode& code, u16 address);

// The label the function's dispatch jumps to for an instruction start.
std::string label_of(u16 address);

// The instruction's code, starting at its label.
std::string emit_instruction(const QuarterCode& code, u16 address);

}  // namespace tw
