#pragma once
// Runs public test programs in-process from reset and reads their verdict: through work RAM at
// $6000 where the board has it, else as screen text (tile numbers are ASCII codes, 32 a row).
#include <string>

#include "core/types.h"
#include "gtest/gtest.h"

namespace tw::test {

struct TestRomOutcome {
  bool finished;
  bool passed;
  std::string report;
};

std::string screen_text();
// `path` is relative to the shared test ROM folder.
TestRomOutcome run_test_rom(const std::string& path, int alignment = 0, u32 max_frames = 3000);
// A gtest-safe name for a parameter that is a ROM path: "a/b-c.nes" gives "a_b_c".
std::string test_rom_case_name(const std::string& path);

}  // namespace tw::test
