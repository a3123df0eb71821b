// The program with the diagnostics switched on, for the tests of the session log and the crash
// handler; "--crash-after-run" ends it with a deliberate fault instead of returning.
#include <cstring>
#include <vector>

#include "app/startup.h"
#include "diagnostics/session_log.h"

namespace tw {
const bool diagnostics_switched_on = true;
}  // namespace tw

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool crash = false;
  if (args.size() > 1 && std::strcmp(args[1], "--crash-after-run") == 0) {
    crash = true;
    args.erase(args.begin() + 1);
  }
  const int code = tw::run_program(int(args.size()), args.data());
  if (crash) {
    volatile int* nowhere = nullptr;
    *nowhere = code;
  }
  tw::record_exit(code);
  return code;
}
