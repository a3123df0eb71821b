#pragma once
// The stand-in code generator's RAM views: one view per code snapshot of a capture log, compiling the
// instructions that started there (of the subset it knows) and tied to their bytes in the snapshot.
// Operands that the log shows changing under the same opcode are read at run time instead.
#include <string>
#include <vector>

#include "base/types.h"

namespace tw {

struct CompiledView {
  std::string function;  // name of the run function
  std::string code;      // its definition
  std::vector<u16> entries;
  std::vector<std::pair<u16, u16>> runs;  // address, length
  std::vector<u8> expected;
  u32 hash;
};

// Reads the capture log and compiles its snapshots; false with `error` set when the log cannot be read.
bool compile_views(const std::string& capture_log, bool disk, std::vector<CompiledView>& views, std::string& error);

}  // namespace tw
