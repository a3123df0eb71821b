#include "native/build_record.h"

namespace tw {

// This build carries no generated program: every image runs on the interpreter.
const BuildRecord* compiled_program() { return nullptr; }

}  // namespace tw
