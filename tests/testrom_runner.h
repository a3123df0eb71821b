#pragma once
// Runs test programs in-process from reset and reads their verdict: through work RAM at $6000 where
// the board has it (status $80 running, $81 wants the reset button, below $80 the result; signature
// DE B0 61; text from $6004), else as screen text (tile numbers are ASCII codes, 32 a row).
#include <string>

#include "base/types.h"

namespace tw::test {

struct TestRomOutcome {
  bool finished;
  bool passed;
  int status;  // the $6000 result, or -1 when the verdict came from the screen or never came
  std::string report;
};

// A program of the shared test ROM folder, by its path inside it.
std::string shared_test_rom(const std::string& relative_path);
// Loads and powers on; false when the image cannot be loaded.
bool start_test_rom(const std::string& path, int alignment = 0);
TestRomOutcome run_test_rom(const std::string& path, int alignment = 0, u32 max_frames = 3000);
// Our board fixtures for boards with no RAM at $6000 make the same report in CPU RAM at `report`.
TestRomOutcome run_cpu_ram_report_rom(const std::string& path, u16 report, u32 max_frames);
std::string screen_text();
// A gtest-safe name for a parameter that is a ROM path: "a/b-c.nes" gives "a_b_c".
std::string test_rom_case_name(const std::string& path);

}  // namespace tw::test
