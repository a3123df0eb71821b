#include "native/instruction_length.h"

namespace tw {

// Opcodes decode as aaabbbcc: bbb selects the addressing mode within each cc group.
u8 instruction_length(u8 opcode) {
  static constexpr u8 kAluGroup[8] = {2, 2, 2, 3, 2, 2, 3, 3};      // cc = 01 and 11
  static constexpr u8 kShiftGroup[8] = {2, 2, 1, 3, 1, 2, 1, 3};    // cc = 10; bbb 4 halts
  static constexpr u8 kControlGroup[8] = {2, 2, 1, 3, 2, 2, 1, 3};  // cc = 00
  const u8 mode = (opcode >> 2) & 7;
  switch (opcode & 3) {
    case 0:
      if (opcode == 0x20) return 3;                    // JSR
      if (opcode == 0x40 || opcode == 0x60) return 1;  // RTI, RTS
      return kControlGroup[mode];
    case 2:
      if (mode == 0 && opcode < 0x80) return 1;  // $02, $22, $42, $62 halt
      return kShiftGroup[mode];
    default: return kAluGroup[mode];
  }
}

}  // namespace tw
