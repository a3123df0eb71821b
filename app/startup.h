#pragma once

namespace tw {

// The whole program: parse, load and check the image, power on, run; returns the exit code.
int run_program(int argc, char** argv);

}  // namespace tw
