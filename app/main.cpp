#include <cstdio>
#include <new>

#include "app/startup.h"
#include "diagnostics/session_log.h"

// Failures are return values everywhere below; the one failure that can still surface as an
// exception is memory running out in an allocation deep inside a library call.
int main(int argc, char** argv) {
  int code = 2;
  try {
    code = tw::run_program(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("out of memory\n", stderr);
  }
  tw::record_exit(code);
  return code;
}
