#pragma once
// The game options a program's build compiles in (its build record), checked at start-up so that
// a wrong value is reported under the game.toml key that made it.
#include <cstdio>

#include "machine/machine.h"
#include "native/build_record.h"

namespace tw {

// False after the message on `err`; a build without a program passes.
bool check_build_options(const BuildRecord* program, std::FILE* err);
// The console kind to use when the command line names none.
ConsoleKind build_console_kind(const BuildRecord* program);

}  // namespace tw
