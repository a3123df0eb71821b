#pragma once
// Bytes of a 6502 instruction (opcode and operands) by its opcode.
#include "base/types.h"

namespace tw {

// The standard length of the opcode's addressing mode, with BRK counted as 2 bytes (it skips a
// padding byte) and the halting opcodes as 1.
u8 instruction_length(u8 opcode);

}  // namespace tw
